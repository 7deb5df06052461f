// The plain manuscript PDF: the active book's live chapters set as a manuscript in A4 or the book
// format and written over `path` through a temporary file beside it, so a failed export leaves the
// earlier file as it was; a path that names a project file is refused before anything is written.
// The project stays locked until the file is in place.
#include "lib/commands/export_pdf.hpp"

#include <vector>

#include "base/paths.hpp"
#include "base/replace_file.hpp"
#include "db/chapters.hpp"
#include "db/project_files.hpp"
#include "format/fonts_embedded.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "pdf/manuscript.hpp"

namespace tlw {

Reply export_pdf_with_faces(const States& s, const args::ExportPdf& a, std::span<const pdf::FaceBytes> faces) {
    const std::string& path = checked_path_text(a.path);
    db::check_not_project_file(path);
    auto project = lock_project(s);
    std::vector<db::Chapter> chapters = db::list_chapters(*project);
    std::vector<pdf::ManuscriptChapter> input;
    input.reserve(chapters.size());
    for (const auto& c : chapters) {
        input.push_back({c.title, c.content});
    }
    std::vector<std::uint8_t> bytes = pdf::manuscript_pdf(faces, a.title, input, a.format);
    replace_file(path, bytes);
    return json(nullptr);
}

namespace {

Reply export_pdf(const States& s, const args::ExportPdf& a) {
    std::vector<pdf::FaceBytes> faces;
    for (const auto& face : format::embedded_serif_faces()) {
        faces.push_back({face.name, face.bytes});
    }
    return export_pdf_with_faces(s, a, faces);
}

}  // namespace

void register_export_pdf_commands(CommandRegistry& r) { r.add("export_pdf", export_pdf); }

}  // namespace tlw
