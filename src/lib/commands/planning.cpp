// Chapter planning note commands: the cards of the chapter board and the notes panel.
#include "db/planning_notes.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// Answers the planning note commands from the open project's database. Each handler takes the
// project lock first, makes one storage call with its arguments and builds its answer while the
// lock is still held. The two reads pass their rows through one shared array builder, adding
// answers what storage returned, and the other changes answer null. Failures travel as thrown
// errors, so a null answer means the storage call returned normally.
json notes_json(const std::vector<db::ChapterPlanningNote>& notes) {
    json out = json::array();
    for (const auto& n : notes) {
        out.push_back(db::to_json(n));
    }
    return out;
}

Reply get_chapter_planning_notes(const States& s, const args::GetChapterPlanningNotes& a) {
    auto project = lock_project(s);
    return notes_json(db::get_chapter_planning_notes(*project, a.chapter_id));
}

Reply get_all_chapter_planning_notes(const States& s, const args::GetAllChapterPlanningNotes&) {
    auto project = lock_project(s);
    return notes_json(db::get_all_chapter_planning_notes(*project));
}

Reply add_chapter_planning_note(const States& s, const args::AddChapterPlanningNote& a) {
    auto project = lock_project(s);
    return json(db::add_chapter_planning_note(*project, a.chapter_id, a.title, a.description));
}

// When `project` goes out of scope, its destructor notes what was written as the project's own
// change; without that, the next command could take it for a change from outside and refuse the
// project. Every handler here relies on this.
Reply update_chapter_planning_note(const States& s, const args::UpdateChapterPlanningNote& a) {
    auto project = lock_project(s);
    db::update_chapter_planning_note(*project, a.id, a.title, a.description);
    return json(nullptr);
}

Reply update_chapter_planning_note_status(const States& s, const args::UpdateChapterPlanningNoteStatus& a) {
    auto project = lock_project(s);
    db::update_chapter_planning_note_status(*project, a.id, a.status);
    return json(nullptr);
}

Reply delete_chapter_planning_note(const States& s, const args::DeleteChapterPlanningNote& a) {
    auto project = lock_project(s);
    db::delete_chapter_planning_note(*project, a.id);
    return json(nullptr);
}

// The ids go to storage as one list in the caller's order, under a single lock, so no other
// project command sees a half-finished order.
Reply reorder_chapter_planning_notes(const States& s, const args::ReorderChapterPlanningNotes& a) {
    auto project = lock_project(s);
    db::reorder_chapter_planning_notes(*project, a.ids);
    return json(nullptr);
}

Reply move_chapter_planning_note(const States& s, const args::MoveChapterPlanningNote& a) {
    auto project = lock_project(s);
    db::move_chapter_planning_note(*project, a.id, a.new_chapter_id);
    return json(nullptr);
}

}  // namespace

void register_planning_commands(CommandRegistry& r) {
    r.add("get_chapter_planning_notes", get_chapter_planning_notes);
    r.add("get_all_chapter_planning_notes", get_all_chapter_planning_notes);
    r.add("add_chapter_planning_note", add_chapter_planning_note);
    r.add("update_chapter_planning_note", update_chapter_planning_note);
    r.add("update_chapter_planning_note_status", update_chapter_planning_note_status);
    r.add("delete_chapter_planning_note", delete_chapter_planning_note);
    r.add("reorder_chapter_planning_notes", reorder_chapter_planning_notes);
    r.add("move_chapter_planning_note", move_chapter_planning_note);
}

}  // namespace tlw
