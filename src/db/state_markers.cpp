/*
 * Keeps markers of an entity's state and the values attached to them, and answers questions about
 * them by entity, chapter or book. Markers and values are written one row at a time by id, while
 * the main read loads an entity's markers first and then fetches their values together and sorts
 * them back in memory. Reads limited to the active book join through the chapter row, since
 * neither marker table is asked for a book. Facts and entity references share one table, told
 * apart by `value_type`, so queries meant for one kind must filter on it.
 */
#include "db/state_markers.hpp"

#include <unordered_map>

#include "db/active_book.hpp"

namespace tlw::db {
namespace {

// Queries using this list must give `state_markers` the alias m; the order must match the
// positions in `read_marker`.
constexpr const char* kMarkerColumns = "m.id, m.entity_id, m.chapter_id, m.note, m.created_at";

// The values start empty here; `get_entity_markers` fills them afterwards.
StateMarker read_marker(const Statement& st) {
    return StateMarker{st.int64(0), st.int64(1), st.int64(2), st.text(3), st.text(4), {}};
}

std::vector<std::string> read_keys(Statement& st) {
    std::vector<std::string> out;
    while (st.step()) {
        out.push_back(st.text(0));
    }
    return out;
}

}  // namespace

std::int64_t add_state_marker(Connection& conn, std::int64_t entity_id, std::int64_t chapter_id) {
    execute(conn, "INSERT INTO state_markers (entity_id, chapter_id) VALUES (?1, ?2)", entity_id, chapter_id);
    // The id is the connection's latest insert, so no other insert may come between the two calls.
    return conn.last_insert_rowid();
}

std::optional<StateMarker> get_state_marker(Connection& conn, std::int64_t id) {
    Statement st(conn, std::string("SELECT ") + kMarkerColumns + " FROM state_markers m WHERE m.id = ?1");
    st.bind(1, id);
    // The editor asks for the marker of every node it meets; a row it cannot read counts as none,
    // so that one damaged row never stops the page.
    try {
        // Stepping and reading are both inside the try, so a failure in either answers none.
        // Preparing and binding stay outside, and their errors reach the caller.
        if (!st.step()) {
            return std::nullopt;
        }
        return read_marker(st);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

std::vector<StateMarker> get_entity_markers(Connection& conn, std::int64_t entity_id) {
    const std::int64_t book = active_book_id(conn);
    std::vector<StateMarker> markers;
    {
        // The inner scope ends this statement's life before the values query is prepared.
        Statement st(conn, std::string("SELECT ") + kMarkerColumns +
                               " FROM state_markers m JOIN chapters c ON c.id = m.chapter_id "
                               "WHERE m.entity_id = ?1 AND c.book_id = ?2 ORDER BY m.created_at ASC, m.id ASC");
        st.bind(1, entity_id).bind(2, book);
        while (st.step()) {
            markers.push_back(read_marker(st));
        }
    }
    if (markers.empty()) {
        return markers;
    }

    // All values in one query: one bound parameter per marker, grouped back by marker id.
    std::string sql =
        "SELECT v.id, v.marker_id, v.value_type, v.fact_key, v.fact_value, v.ref_entity_id, e.name, v.ref_active "
        "FROM state_marker_values v LEFT JOIN entities e ON e.id = v.ref_entity_id WHERE v.marker_id IN (";
    // Maps a marker id to its index in `markers`. Indexes stay right because the vector is neither
    // resized nor reordered from here on.
    std::unordered_map<std::int64_t, std::size_t> slot_of;
    slot_of.reserve(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // Only placeholders are added to the SQL text, never ids: three markers give "?,?,?".
        sql += i ? ",?" : "?";
        slot_of.emplace(markers[i].id, i);
    }
    sql += ") ORDER BY v.id ASC";
    // The LEFT JOIN keeps values without a matching entity, such as facts; an inner join would
    // drop them. For those rows the entity name comes back null and is read as none.
    Statement st(conn, sql);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // SQL parameters count from 1 and the vector from 0, so marker 0 binds to parameter 1.
        st.bind(static_cast<int>(i + 1), markers[i].id);
    }
    while (st.step()) {
        StateMarkerValue v{st.int64(0), st.int64(1),     st.text(2),     st.text(3),
                           st.text(4),  st.opt_int64(5), st.opt_text(6), st.int64(7) != 0};
        auto it = slot_of.find(v.marker_id);
        if (it != slot_of.end()) {
            // Rows arrive by value id across all markers, so appending keeps that order within
            // each marker, even when the rows of several markers are interleaved.
            markers[it->second].values.push_back(std::move(v));
        }
    }
    return markers;
}

void delete_state_marker(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM state_markers WHERE id = ?1", id);
}

void update_state_marker_note(Connection& conn, std::int64_t id, std::string_view note) {
    execute(conn, "UPDATE state_markers SET note = ?1 WHERE id = ?2", note, id);
}

std::int64_t add_state_marker_value(Connection& conn, std::int64_t marker_id, std::string_view fact_key,
                                    std::string_view fact_value) {
    // The kind is fixed at insert: the update functions below change the contents but never
    // `value_type`.
    execute(conn,
            "INSERT INTO state_marker_values (marker_id, value_type, fact_key, fact_value) VALUES (?1, 'fact', ?2, ?3)",
            marker_id, fact_key, fact_value);
    return conn.last_insert_rowid();
}

void update_state_marker_value(Connection& conn, std::int64_t id, std::string_view fact_key,
                               std::string_view fact_value) {
    execute(conn, "UPDATE state_marker_values SET fact_key = ?1, fact_value = ?2 WHERE id = ?3", fact_key, fact_value,
            id);
}

void delete_state_marker_value(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM state_marker_values WHERE id = ?1", id);
}

std::int64_t add_state_marker_entity_ref(Connection& conn, std::int64_t marker_id, std::int64_t ref_entity_id,
                                         bool ref_active) {
    // The key and text columns are left to their defaults. The key queries filter on 'fact', so a
    // reference never adds a key to their lists.
    execute(conn,
            "INSERT INTO state_marker_values (marker_id, value_type, ref_entity_id, ref_active) "
            "VALUES (?1, 'entity_ref', ?2, ?3)",
            marker_id, ref_entity_id, ref_active ? 1 : 0);
    return conn.last_insert_rowid();
}

void update_state_marker_entity_ref(Connection& conn, std::int64_t id, bool ref_active) {
    execute(conn, "UPDATE state_marker_values SET ref_active = ?1 WHERE id = ?2", ref_active ? 1 : 0, id);
}

std::vector<std::string> get_entity_state_keys(Connection& conn, std::int64_t entity_id) {
    const std::int64_t book = active_book_id(conn);
    // BINARY compares bytes, so capitals sort before small letters: "Zeal" comes before "age".
    // Keys that differ only in case are separate entries.
    Statement st(conn,
                 "SELECT DISTINCT v.fact_key FROM state_marker_values v "
                 "JOIN state_markers m ON m.id = v.marker_id JOIN chapters c ON c.id = m.chapter_id "
                 "WHERE m.entity_id = ?1 AND c.book_id = ?2 AND v.value_type = 'fact' AND v.fact_key <> '' "
                 "ORDER BY v.fact_key COLLATE BINARY ASC");
    st.bind(1, entity_id).bind(2, book);
    return read_keys(st);
}

std::vector<std::string> get_distinct_state_keys(Connection& conn) {
    // No join to markers or chapters, unlike the query above: this is what makes the list span all
    // books and include values whose chapter row is gone.
    Statement st(conn,
                 "SELECT DISTINCT fact_key FROM state_marker_values WHERE value_type = 'fact' AND fact_key <> '' "
                 "ORDER BY fact_key COLLATE BINARY ASC");
    return read_keys(st);
}

std::vector<IncomingEntityRef> get_incoming_entity_refs(Connection& conn, std::int64_t entity_id) {
    const std::int64_t book = active_book_id(conn);
    // One row per reference, not per entity: a marker holding two references to the same entity
    // appears twice, and v.id keeps their order fixed. Inactive references are returned too, with
    // the flag telling them apart. The name is that of the marker's owner, not of the entity asked
    // about.
    Statement st(conn,
                 "SELECT m.entity_id, e.name, v.ref_active, m.chapter_id, m.id FROM state_marker_values v "
                 "JOIN state_markers m ON m.id = v.marker_id JOIN chapters c ON c.id = m.chapter_id "
                 "JOIN entities e ON e.id = m.entity_id "
                 "WHERE v.value_type = 'entity_ref' AND v.ref_entity_id = ?1 AND c.book_id = ?2 "
                 "ORDER BY e.name COLLATE BINARY ASC, m.chapter_id ASC, v.id ASC");
    st.bind(1, entity_id).bind(2, book);
    std::vector<IncomingEntityRef> out;
    while (st.step()) {
        out.push_back(IncomingEntityRef{st.int64(0), st.text(1), st.int64(2) != 0, st.int64(3), st.int64(4)});
    }
    return out;
}

std::vector<MarkerEntity> list_chapter_marker_entities(Connection& conn, std::int64_t chapter_id) {
    // The chapter id alone selects the rows; the chapters table is not joined, so markers are
    // listed even when no chapter row has that id.
    Statement st(conn, "SELECT id, entity_id FROM state_markers WHERE chapter_id = ?1 ORDER BY id ASC");
    st.bind(1, chapter_id);
    std::vector<MarkerEntity> out;
    while (st.step()) {
        out.push_back(MarkerEntity{st.int64(0), st.int64(1)});
    }
    return out;
}

}  // namespace tlw::db
