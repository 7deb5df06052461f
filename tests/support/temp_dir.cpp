/*
 * Creates uniquely named folders and removes them with their contents, and swaps the TMPDIR
 * variable for an object's life. TempDir reads TMPDIR when it is built, so one made during an
 * override lands in the override's folder. The variable belongs to the whole process, so nested
 * overrides must end in reverse order.
 */
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tlw::testing {

TempDir::TempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so afterwards the pattern is
    // the real path.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // A test may have taken its own rights away to provoke a failure.
    std::error_code ec;
    // Without rights on the folder its contents could not be listed or deleted. Errors go into ec
    // because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

TmpdirOverride::TmpdirOverride(const std::filesystem::path& dir) {
    // The value is copied because setenv may invalidate the pointer. An unset variable leaves old_
    // empty, which differs from one set to an empty string.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
}

TmpdirOverride::~TmpdirOverride() {
    // A variable that was not set before is removed again, not left behind empty.
    if (old_) {
        ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

}  // namespace tlw::testing
