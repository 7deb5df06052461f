// Chapter commands: list, read, add, rename, move to the bin and back, reorder and describe the
// chapters of the active book, and the chapter save, which stores the editor's whole document and
// then starts a timed backup when one is due.
#include "db/chapters.hpp"
#include "db/backup.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

json chapter_list(const std::vector<db::Chapter>& chapters) {
    json out = json::array();
    for (const auto& chapter : chapters) {
        out.push_back(db::to_json(chapter));
    }
    return out;
}

Reply get_chapters(const States& s, const args::GetChapters&) {
    auto project = lock_project(s);
    return chapter_list(db::list_chapters(*project));
}

Reply get_chapters_meta(const States& s, const args::GetChaptersMeta&) {
    auto project = lock_project(s);
    return chapter_list(db::list_chapters_meta(*project));
}

Reply get_chapter(const States& s, const args::GetChapter& a) {
    auto project = lock_project(s);
    auto chapter = db::get_chapter(*project, a.id);
    return chapter ? db::to_json(*chapter) : json(nullptr);
}

Reply get_deleted_chapters(const States& s, const args::GetDeletedChapters&) {
    auto project = lock_project(s);
    return chapter_list(db::list_deleted_chapters(*project));
}

Reply add_chapter(const States& s, const args::AddChapter& a) {
    auto project = lock_project(s);
    return json(db::add_chapter(*project, a.title));
}

Reply rename_chapter(const States& s, const args::RenameChapter& a) {
    auto project = lock_project(s);
    db::rename_chapter(*project, a.id, a.title);
    return json(nullptr);
}

Reply delete_chapter(const States& s, const args::DeleteChapter& a) {
    auto project = lock_project(s);
    db::set_chapter_deleted(*project, a.id, true);
    return json(nullptr);
}

Reply restore_chapter(const States& s, const args::RestoreChapter& a) {
    auto project = lock_project(s);
    db::set_chapter_deleted(*project, a.id, false);
    return json(nullptr);
}

Reply reorder_chapters(const States& s, const args::ReorderChapters& a) {
    auto project = lock_project(s);
    db::reorder_chapters(*project, a.ids);
    return json(nullptr);
}

Reply update_chapter_metadata(const States& s, const args::UpdateChapterMetadata& a) {
    auto project = lock_project(s);
    db::update_chapter_metadata(
        *project, a.id,
        db::ChapterMetadata{a.title, a.subtitle, a.chapter_image_id, a.exclude_from_numbering, a.use_title_as_number});
    return json(nullptr);
}

Reply update_chapter_outline(const States& s, const args::UpdateChapterOutline& a) {
    auto project = lock_project(s);
    db::update_chapter_outline(*project, a.id, a.status, a.synopsis, a.word_count_target);
    return json(nullptr);
}

// The only place a backup starts: after a stored save, when the interval has passed. The path lock
// is taken under the connection lock (the same order as opening) and only to copy the path.
Reply update_chapter_content(const States& s, const args::UpdateChapterContent& a) {
    auto project = lock_project(s);
    db::update_chapter_content(*project, a.id, a.content);
    db::maybe_start_backup(*project, [&s] { return copy_project_path(s); });
    return json(nullptr);
}

}  // namespace

void register_chapters_commands(CommandRegistry& r) {
    r.add("get_chapters", get_chapters);
    r.add("get_chapters_meta", get_chapters_meta);
    r.add("get_chapter", get_chapter);
    r.add("get_deleted_chapters", get_deleted_chapters);
    r.add("add_chapter", add_chapter);
    r.add("rename_chapter", rename_chapter);
    r.add("delete_chapter", delete_chapter);
    r.add("restore_chapter", restore_chapter);
    r.add("reorder_chapters", reorder_chapters);
    r.add("update_chapter_metadata", update_chapter_metadata);
    r.add("update_chapter_outline", update_chapter_outline);
    r.add("update_chapter_content", update_chapter_content);
}

}  // namespace tlw
