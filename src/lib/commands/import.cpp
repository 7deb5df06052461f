// Manuscript import: a DOCX, ODT or EPUB file read into blocks with proposed chapter breaks. It
// takes no state and no lock, and only ever reads the one file it is given.
#include "import/import.hpp"
#include "base/paths.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply parse_import_file(const States&, const args::ParseImportFile& a) {
    return Reply::json_text(import::answer_text(import::parse_import_file(checked_path_text(a.path), a.method)));
}

}  // namespace

void register_import_commands(CommandRegistry& r) { r.add("parse_import_file", parse_import_file); }

}  // namespace tlw
