#pragma once
// State markers (`state_markers`): checkpoints of one entity's state placed in a chapter's text, each
// holding facts (a key and a text) and references to other entities (`state_marker_values`).
//
// Records: `StateMarker` with its `StateMarkerValue`s; `IncomingEntityRef`, a reference seen from the
// referred entity; `MarkerEntity`, a marker id with its entity.
// Invariants: a marker's place in the text is not stored here: it is the `stateMarker` node whose
// `stateId` is the marker's id, found by the chapter readers (ydoc). Book-scoped reads reach a
// marker's book through its chapter row (live, binned and version rows alike), so a marker whose
// chapter row is gone is in none of them. Markers of one entity come by creation time, then by id
// (two created within one second keep their order); values by id, the order they were added.
// Nothing here checks that an id names a row: updates and deletes of a missing id change nothing.
// A reference to a deleted entity stays with a null entity (the schema's SET NULL).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One value of a marker: a fact ("fact": key and text) or a reference ("entity_ref": an entity).
struct StateMarkerValue {
    std::int64_t id = 0;
    std::int64_t marker_id = 0;
    std::string value_type;
    std::string fact_key;
    std::string fact_value;
    std::optional<std::int64_t> ref_entity_id;   // none for facts and for references to deleted entities
    std::optional<std::string> ref_entity_name;  // the referenced entity's current name, joined on read
    bool ref_active = true;                      // any non-zero stored integer
};

/// One marker, fields in the order they go out.
struct StateMarker {
    std::int64_t id = 0;
    std::int64_t entity_id = 0;
    std::int64_t chapter_id = 0;  // no constraint ties it to a chapter row
    std::string note;
    std::string created_at;
    std::vector<StateMarkerValue> values;  // by id; filled only by `get_entity_markers`
};

/// A reference to an entity, from the marker that holds it (answered as an array).
struct IncomingEntityRef {
    std::int64_t entity_id = 0;  // the entity that owns the marker
    std::string entity_name;
    bool active = true;
    std::int64_t chapter_id = 0;
    std::int64_t marker_id = 0;
};

/// A marker of a chapter with its entity (answered as an array).
struct MarkerEntity {
    std::int64_t marker_id = 0;
    std::int64_t entity_id = 0;
};

json to_json(const StateMarkerValue& value);
json to_json(const StateMarker& marker);
json to_json(const IncomingEntityRef& ref);
json to_json(const MarkerEntity& pair);

/// Adds a marker of the entity in the chapter (empty note, created now); answers its id.
std::int64_t add_state_marker(Connection& conn, std::int64_t entity_id, std::int64_t chapter_id);

/// The marker with that id, with no values; none when there is no such row or it cannot be read.
/// Only a failure to prepare the query fails.
std::optional<StateMarker> get_state_marker(Connection& conn, std::int64_t id);

/// The entity's markers in chapters of the active book, with their values: two queries, the second
/// with one bound parameter per marker (none when the entity has no marker there).
std::vector<StateMarker> get_entity_markers(Connection& conn, std::int64_t entity_id);

void delete_state_marker(Connection& conn, std::int64_t id);
void update_state_marker_note(Connection& conn, std::int64_t id, std::string_view note);

/// Adds a fact to the marker; answers the value's id.
std::int64_t add_state_marker_value(Connection& conn, std::int64_t marker_id, std::string_view fact_key,
                                    std::string_view fact_value);
/// Sets key and text of the value, whatever its kind.
void update_state_marker_value(Connection& conn, std::int64_t id, std::string_view fact_key,
                               std::string_view fact_value);
void delete_state_marker_value(Connection& conn, std::int64_t id);

/// Adds a reference to `ref_entity_id`; answers the value's id.
std::int64_t add_state_marker_entity_ref(Connection& conn, std::int64_t marker_id, std::int64_t ref_entity_id,
                                         bool ref_active);
/// Sets the active flag of the value, whatever its kind.
void update_state_marker_entity_ref(Connection& conn, std::int64_t id, bool ref_active);

/// The distinct non-empty fact keys of the entity's markers in the active book, in byte order.
std::vector<std::string> get_entity_state_keys(Connection& conn, std::int64_t entity_id);

/// The distinct non-empty fact keys of the whole project (every book, and markers of vanished
/// chapters), in byte order.
std::vector<std::string> get_distinct_state_keys(Connection& conn);

/// The references to the entity held by markers in the active book: by the owning entity's name
/// (byte order), then chapter id.
std::vector<IncomingEntityRef> get_incoming_entity_refs(Connection& conn, std::int64_t entity_id);

/// Every marker whose chapter id is `chapter_id`, of any book, by id.
std::vector<MarkerEntity> list_chapter_marker_entities(Connection& conn, std::int64_t chapter_id);

}  // namespace tlw::db
