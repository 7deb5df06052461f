// E-book commands: the EPUB export, which holds the project for its whole run and answers the
// file's bytes raw, and the check of an exported EPUB file, which takes no state and never fails
// (every fault of the file is one issue of the answer).
#include "epub/epub.hpp"
#include "epub_validate/epub_validate.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "lib/record_decoders.hpp"

namespace tlw {
namespace {

Reply export_epub(const States& s, const args::ExportEpub& a) {
    // The dispatcher has checked the request already; this reads its canonical form.
    epub::EpubExportRequest request = decode_epub_export_request(a.request);
    auto project = lock_project(s);
    return Reply::raw_bytes(epub::export_epub(*project, request));
}

Reply validate_epub_bytes(const States&, const args::ValidateEpubBytes& a) {
    json out = json::array();
    for (const auto& issue : epub_validate::validate(a.bytes)) out.push_back(issue);
    return out;
}

}  // namespace

void register_epub_commands(CommandRegistry& r) {
    r.add("export_epub", export_epub);
    r.add("validate_epub_bytes", validate_epub_bytes);
}

}  // namespace tlw
