// Entity note commands of the story bible: pinned excerpts (listed for the active book) and free
// notes (the entity's cards).
#include "db/entity_notes.hpp"
#include "db/active_book.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

// A pinned excerpt belongs to an entity and also to a chapter, with its start and end passed on as
// received. The reply is the value the insert returns.
Reply add_entity_note(const States& s, const args::AddEntityNote& a) {
    auto project = lock_project(s);
    return json(db::add_entity_note(*project, a.entity_id, a.chapter_id, a.y_start, a.y_end));
}

// The arguments carry no book id, so the same request can give a different list after the active
// book is switched.
Reply get_entity_notes(const States& s, const args::GetEntityNotes& a) {
    auto project = lock_project(s);
    // Read under the same project lock as the list below. set_active_book takes that lock too, so
    // the book cannot be switched by it between the two calls.
    const std::int64_t book = db::active_book_id(*project);
    return rows_to_json(db::list_entity_notes(*project, a.entity_id, book));
}

Reply delete_entity_note(const States& s, const args::DeleteEntityNote& a) {
    auto project = lock_project(s);
    db::delete_entity_note(*project, a.id);
    return json(nullptr);
}

Reply reorder_entity_notes(const States& s, const args::ReorderEntityNotes& a) {
    auto project = lock_project(s);
    db::reorder_entity_notes(*project, a.ids);
    return json(nullptr);
}

// Unlike a pinned excerpt, a free note names no chapter: it is made from an entity, a title and a
// text.
Reply add_entity_free_note(const States& s, const args::AddEntityFreeNote& a) {
    auto project = lock_project(s);
    return json(db::add_entity_free_note(*project, a.entity_id, a.title, a.text));
}

// Passes only the entity id down, where get_entity_notes also passes the active book.
Reply get_entity_free_notes(const States& s, const args::GetEntityFreeNotes& a) {
    auto project = lock_project(s);
    return rows_to_json(db::list_entity_free_notes(*project, a.entity_id));
}

// Title and text are sent together, so a caller that changes one must send the other as well. The
// status has a command of its own.
Reply update_entity_free_note(const States& s, const args::UpdateEntityFreeNote& a) {
    auto project = lock_project(s);
    db::update_entity_free_note(*project, a.id, a.title, a.text);
    return json(nullptr);
}

// Kept apart from the text update, so a change of status need not send the title and text again.
Reply update_entity_free_note_status(const States& s, const args::UpdateEntityFreeNoteStatus& a) {
    auto project = lock_project(s);
    db::update_entity_free_note_status(*project, a.id, a.status);
    return json(nullptr);
}

// The caller names the note and its new entity only; the entity it leaves is not part of the
// request.
Reply move_entity_free_note(const States& s, const args::MoveEntityFreeNote& a) {
    auto project = lock_project(s);
    db::move_entity_free_note(*project, a.id, a.new_entity_id);
    return json(nullptr);
}

// Takes ids of free notes. Pinned excerpts are ordered by reorder_entity_notes, and the two lists
// of ids must not be mixed.
Reply reorder_entity_free_notes(const States& s, const args::ReorderEntityFreeNotes& a) {
    auto project = lock_project(s);
    db::reorder_entity_free_notes(*project, a.ids);
    return json(nullptr);
}

Reply delete_entity_free_note(const States& s, const args::DeleteEntityFreeNote& a) {
    auto project = lock_project(s);
    db::delete_entity_free_note(*project, a.id);
    return json(nullptr);
}

}  // namespace

// Pinned excerpts and free notes have separate sets of commands, and an id from one set means
// nothing to the other.
void register_entity_notes_commands(CommandRegistry& r) {
    r.add("add_entity_note", add_entity_note);
    r.add("get_entity_notes", get_entity_notes);
    r.add("delete_entity_note", delete_entity_note);
    r.add("reorder_entity_notes", reorder_entity_notes);
    r.add("add_entity_free_note", add_entity_free_note);
    r.add("get_entity_free_notes", get_entity_free_notes);
    r.add("update_entity_free_note", update_entity_free_note);
    r.add("update_entity_free_note_status", update_entity_free_note_status);
    r.add("move_entity_free_note", move_entity_free_note);
    r.add("reorder_entity_free_notes", reorder_entity_free_notes);
    r.add("delete_entity_free_note", delete_entity_free_note);
}

}  // namespace tlw
