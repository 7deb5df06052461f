// State marker commands of the story bible: the checkpoints of an entity's state placed in chapter
// text, their facts and references, and the key lists and reference lists read from them.
#include "db/state_markers.hpp"
#include "lib/command_args.hpp"
#include "lib/commands/project_frame.hpp"
#include "lib/commands/register.hpp"
#include "lib/dispatcher.hpp"

namespace tlw {
namespace {

Reply add_state_marker(const States& s, const args::AddStateMarker& a) {
    auto project = lock_project(s);
    // The answer is whatever the storage call returns, converted to JSON, so a change of its
    // return type changes what the caller of the command receives.
    return json(db::add_state_marker(*project, a.entity_id, a.chapter_id));
}

Reply get_state_marker(const States& s, const args::GetStateMarker& a) {
    auto project = lock_project(s);
    auto marker = db::get_state_marker(*project, a.id);
    // An id without a marker answers null and not an error, so callers must check for null before
    // reading fields.
    return marker ? db::to_json(*marker) : json(nullptr);
}

Reply get_entity_markers(const States& s, const args::GetEntityMarkers& a) {
    auto project = lock_project(s);
    // The rows are read and converted while the project is still held, because the lock object
    // lives until the handler returns.
    return rows_to_json(db::get_entity_markers(*project, a.entity_id));
}

Reply delete_state_marker(const States& s, const args::DeleteStateMarker& a) {
    auto project = lock_project(s);
    db::delete_state_marker(*project, a.id);
    return json(nullptr);
}

Reply update_state_marker_note(const States& s, const args::UpdateStateMarkerNote& a) {
    auto project = lock_project(s);
    // The note is passed on as decoded; no trimming or length check happens at this level.
    db::update_state_marker_note(*project, a.id, a.note);
    return json(nullptr);
}

Reply add_state_marker_value(const States& s, const args::AddStateMarkerValue& a) {
    auto project = lock_project(s);
    // The marker is named only when a fact is added. Changing or deleting the fact afterwards goes
    // by the a.id of that request alone.
    return json(db::add_state_marker_value(*project, a.marker_id, a.fact_key, a.fact_value));
}

Reply update_state_marker_value(const States& s, const args::UpdateStateMarkerValue& a) {
    auto project = lock_project(s);
    // Key and value are both handed over on each update, so a caller changing just one of them
    // must send the other one again.
    db::update_state_marker_value(*project, a.id, a.fact_key, a.fact_value);
    return json(nullptr);
}

Reply delete_state_marker_value(const States& s, const args::DeleteStateMarkerValue& a) {
    auto project = lock_project(s);
    db::delete_state_marker_value(*project, a.id);
    return json(nullptr);
}

Reply add_state_marker_entity_ref(const States& s, const args::AddStateMarkerEntityRef& a) {
    auto project = lock_project(s);
    // The active flag is given at creation and is the one thing the update command below can
    // change.
    return json(db::add_state_marker_entity_ref(*project, a.marker_id, a.ref_entity_id, a.ref_active));
}

Reply update_state_marker_entity_ref(const States& s, const args::UpdateStateMarkerEntityRef& a) {
    auto project = lock_project(s);
    // Neither the marker nor the referenced entity is passed, so this call cannot point the
    // reference at another entity.
    db::update_state_marker_entity_ref(*project, a.id, a.ref_active);
    return json(nullptr);
}

Reply get_entity_state_keys(const States& s, const args::GetEntityStateKeys& a) {
    auto project = lock_project(s);
    // The result converts to JSON directly, without the row conversion that the marker lists go
    // through.
    return json(db::get_entity_state_keys(*project, a.entity_id));
}

Reply get_distinct_state_keys(const States& s, const args::GetDistinctStateKeys&) {
    auto project = lock_project(s);
    // No entity is passed, so unlike get_entity_state_keys this query is not narrowed to one.
    return json(db::get_distinct_state_keys(*project));
}

Reply get_incoming_entity_refs(const States& s, const args::GetIncomingEntityRefs& a) {
    auto project = lock_project(s);
    // The given entity is the target of the references here, not the owner of the markers that
    // hold them.
    return rows_to_json(db::get_incoming_entity_refs(*project, a.entity_id));
}

Reply list_chapter_marker_entities(const States& s, const args::ListChapterMarkerEntities& a) {
    auto project = lock_project(s);
    return rows_to_json(db::list_chapter_marker_entities(*project, a.chapter_id));
}

}  // namespace

// Each name must stand in the command table and be registered once; CommandRegistry::add_fn panics
// otherwise.
void register_state_markers_commands(CommandRegistry& r) {
    r.add("add_state_marker", add_state_marker);
    r.add("get_state_marker", get_state_marker);
    r.add("get_entity_markers", get_entity_markers);
    r.add("delete_state_marker", delete_state_marker);
    r.add("update_state_marker_note", update_state_marker_note);
    r.add("add_state_marker_value", add_state_marker_value);
    r.add("update_state_marker_value", update_state_marker_value);
    r.add("delete_state_marker_value", delete_state_marker_value);
    r.add("add_state_marker_entity_ref", add_state_marker_entity_ref);
    r.add("update_state_marker_entity_ref", update_state_marker_entity_ref);
    r.add("get_entity_state_keys", get_entity_state_keys);
    r.add("get_distinct_state_keys", get_distinct_state_keys);
    r.add("get_incoming_entity_refs", get_incoming_entity_refs);
    r.add("list_chapter_marker_entities", list_chapter_marker_entities);
}

}  // namespace tlw
