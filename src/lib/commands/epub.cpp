// E-book commands: the check of an exported EPUB file. It takes no state and never fails; every
// fault of the file is one issue of the answer.
#include "epub_validate/epub_validate.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply validate_epub_bytes(const States&, const Args& a) {
    json out = json::array();
    for (const auto& issue : epub_validate::validate(a.bytes("bytes"))) out.push_back(issue);
    return out;
}

}  // namespace

void register_epub_commands(CommandRegistry& r) { r.add("validate_epub_bytes", validate_epub_bytes); }

}  // namespace tlw
