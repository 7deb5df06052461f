#pragma once
// The notes an entity carries: pinned excerpts (`entity_notes`: a chapter and two opaque anchors into
// its document, never decoded here) and free notes (`entity_free_notes`: short cards of text with a
// status). Both belong to their entity and go with it (the schema's cascades).
//
// Invariants: an excerpt is added at sort order 0, a free note after the entity's last one; a
// reorder writes each listed id's position, one update each, stopping at the first failure; ids are
// not checked. Excerpts are listed for the active book (a note without a chapter in every book);
// free notes belong to the entity alone. Text is stored as sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One pinned excerpt.
struct EntityNote {
    std::int64_t id = 0;
    std::int64_t entity_id = 0;
    std::optional<std::int64_t> chapter_id;
    std::vector<std::uint8_t> y_start;  // encoded relative position, opaque
    std::vector<std::uint8_t> y_end;
    std::int64_t sort_order = 0;
    std::string created_at;
};

/// One free note.
struct EntityFreeNote {
    std::int64_t id = 0;
    std::int64_t entity_id = 0;
    std::string title;
    std::string text;
    std::int64_t sort_order = 0;
    std::string created_at;
    std::string status;
};

json to_json(const EntityNote& note);
json to_json(const EntityFreeNote& note);

/// Pins an excerpt (sort order 0); answers its id.
std::int64_t add_entity_note(Connection& conn, std::int64_t entity_id, std::optional<std::int64_t> chapter_id,
                             const std::vector<std::uint8_t>& y_start, const std::vector<std::uint8_t>& y_end);
/// The entity's excerpts whose chapter belongs to `book_id` or that have no chapter: by sort order,
/// then newest first (ties by id, newer first).
std::vector<EntityNote> list_entity_notes(Connection& conn, std::int64_t entity_id, std::int64_t book_id);
void delete_entity_note(Connection& conn, std::int64_t id);
void reorder_entity_notes(Connection& conn, const std::vector<std::int64_t>& ids);

/// Appends a free note after the entity's last one; answers its id.
std::int64_t add_entity_free_note(Connection& conn, std::int64_t entity_id, std::string_view title,
                                  std::string_view text);
/// The entity's free notes by sort order, then oldest first (ties by id).
std::vector<EntityFreeNote> list_entity_free_notes(Connection& conn, std::int64_t entity_id);
void update_entity_free_note(Connection& conn, std::int64_t id, std::string_view title, std::string_view text);
void update_entity_free_note_status(Connection& conn, std::int64_t id, std::string_view status);
/// Gives the note to `new_entity_id`, after that entity's last note.
void move_entity_free_note(Connection& conn, std::int64_t id, std::int64_t new_entity_id);
void reorder_entity_free_notes(Connection& conn, const std::vector<std::int64_t>& ids);
void delete_entity_free_note(Connection& conn, std::int64_t id);

}  // namespace tlw::db
