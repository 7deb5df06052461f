/*
 * Runs a statement under test and turns its outcome into a GoogleTest result: success for a
 * tlw::Error with exactly the expected text, otherwise a failure that quotes the statement and
 * tells what came out. The thrown object's type name is made readable for that message. No
 * exception from the statement passes through, so the test can go on to its next expectation.
 */
#include "support/expect_error.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "base/errors.hpp"

namespace tlw::testing {
namespace {

std::string type_name(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, so it must be released with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    // If demangling fails, the raw name still identifies the type.
    return status == 0 && name ? name.get() : type.name();
}

}  // namespace

::testing::AssertionResult throws_error_text(const char*, const char*, const char*, const char* statement,
                                             const std::function<void()>& run, const std::string& expected) {
    // Handlers are tried in order, so the one for tlw::Error has to stand before the wider ones.
    try {
        run();
    } catch (const Error& e) {
        if (e.what() == expected) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << statement << "\n  threw " << type_name(typeid(e)) << " with the text\n    \"" << e.what()
               << "\"\n  expected the text\n    \"" << expected << "\"";
    } catch (const std::exception& e) {
        // typeid on the caught reference gives the type actually thrown, such as std::logic_error.
        return ::testing::AssertionFailure()
               << statement << "\n  threw " << type_name(typeid(e)) << " (\"" << e.what()
               << "\"), which is not a tlw::Error\n  expected tlw::Error \"" << expected << "\"";
    } catch (...) {
        return ::testing::AssertionFailure() << statement << "\n  threw something that is not a std::exception\n"
                                             << "  expected tlw::Error \"" << expected << "\"";
    }
    // Reached when run() returned normally.
    return ::testing::AssertionFailure() << statement << "\n  threw nothing\n  expected tlw::Error \"" << expected
                                         << "\"";
}

}  // namespace tlw::testing
