// Chapter version commands: list a chapter's versions with their word counts, create, rename, make
// live and delete a version. The storage and its transactions live in db/chapter_versions.
#include "db/chapter_versions.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"
#include "ydoc/ydoc.hpp"

namespace tlw {
namespace {

Reply list_chapter_versions(const States& s, const args::ListChapterVersions& a) {
    auto project = lock_project(s);
    json out = json::array();
    // Every version's document is decoded and counted on each call while the project is held, so
    // the cost grows with the number and length of the versions.
    for (auto& row : db::list_chapter_versions(*project, a.chapter_id)) {
        ydoc::Doc doc = ydoc::load_doc(row.content);
        // The text is extracted with its breaks before counting, so that words on either side of a
        // break are not run together into one.
        std::uint64_t words = ydoc::count_words_in_text(ydoc::extract_text_with_breaks(doc));
        // The answer carries the word count in place of the content, which keeps the documents
        // themselves out of the reply. The initialisation is positional and must follow the field
        // order of db::ChapterVersion.
        out.push_back(
            db::to_json(db::ChapterVersion{row.id, row.label, row.is_live, words, row.updated_at, row.has_branch}));
    }
    return out;
}

Reply create_chapter_version(const States& s, const args::CreateChapterVersion& a) {
    auto project = lock_project(s);
    return db::to_json(db::create_chapter_version(*project, a.chapter_id));
}

Reply rename_chapter_version(const States& s, const args::RenameChapterVersion& a) {
    auto project = lock_project(s);
    db::rename_chapter_version(*project, a.version_id, a.label);
    return json(nullptr);
}

Reply promote_chapter_version(const States& s, const args::PromoteChapterVersion& a) {
    auto project = lock_project(s);
    // Unlike rename and delete, which answer null, this passes the storage call's result back to
    // the caller.
    return json(db::promote_chapter_version(*project, a.version_id));
}

Reply delete_chapter_version(const States& s, const args::DeleteChapterVersion& a) {
    auto project = lock_project(s);
    db::delete_chapter_version(*project, a.version_id);
    return json(nullptr);
}

}  // namespace

void register_versions_commands(CommandRegistry& r) {
    r.add("list_chapter_versions", list_chapter_versions);
    r.add("create_chapter_version", create_chapter_version);
    r.add("rename_chapter_version", rename_chapter_version);
    r.add("promote_chapter_version", promote_chapter_version);
    r.add("delete_chapter_version", delete_chapter_version);
}

}  // namespace tlw
