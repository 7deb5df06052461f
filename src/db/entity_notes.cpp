/*
 * Stores and reads an entity's excerpts and free notes with SQL run straight on the caller's
 * connection. Reads fill records by column position, so a select list and the record it fills must
 * change together. No function here opens a transaction itself, so a caller that needs several
 * calls to succeed or fail as one must hold it. The sort orders written by adding, moving and
 * reordering are what the listings sort by first.
 */
#include "db/entity_notes.hpp"

#include "db/positions.hpp"

namespace tlw::db {
std::int64_t add_entity_note(Connection& conn, std::int64_t entity_id, std::optional<std::int64_t> chapter_id,
                             const std::vector<std::uint8_t>& y_start, const std::vector<std::uint8_t>& y_end) {
    execute(conn, "INSERT INTO entity_notes (entity_id, chapter_id, y_start, y_end) VALUES (?1, ?2, ?3, ?4)", entity_id,
            chapter_id, y_start, y_end);
    return conn.last_insert_rowid();
}

std::vector<EntityNote> list_entity_notes(Connection& conn, std::int64_t entity_id, std::int64_t book_id) {
    // A NULL chapter_id needs its own test, because NULL IN (...) is never true in SQL. Excerpts
    // that were never reordered tie on sort_order, so created_at and then id decide their place.
    Statement st(conn,
                 "SELECT id, entity_id, chapter_id, y_start, y_end, sort_order, created_at FROM entity_notes "
                 "WHERE entity_id = ?1 AND (chapter_id IS NULL OR chapter_id IN "
                 "(SELECT id FROM chapters WHERE book_id = ?2)) "
                 "ORDER BY sort_order ASC, created_at DESC, id DESC");
    st.bind(1, entity_id).bind(2, book_id);
    std::vector<EntityNote> out;
    while (st.step()) {
        // A NULL sort_order reads as 0 here, though SQLite sorts it ahead of rows that hold 0.
        out.push_back(EntityNote{st.int64(0), st.int64(1), st.opt_int64(2), st.blob(3), st.blob(4),
                                 st.opt_int64(5).value_or(0), st.text(6)});
    }
    return out;
}

void delete_entity_note(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM entity_notes WHERE id = ?1", id);
}

void reorder_entity_notes(Connection& conn, const std::vector<std::int64_t>& ids) {
    write_positions(conn, OrderedTable::EntityNotes, ids);
}

std::int64_t add_entity_free_note(Connection& conn, std::int64_t entity_id, std::string_view title,
                                  std::string_view text) {
    // MAX over no rows is NULL, so COALESCE gives -1 and the first note gets 0. With orders 0, 1
    // and 4 the next note gets 5; gaps are not filled.
    const std::int64_t last = query_int64(
        conn, "SELECT COALESCE(MAX(sort_order), -1) FROM entity_free_notes WHERE entity_id = ?1", entity_id);
    execute(conn, "INSERT INTO entity_free_notes (entity_id, title, text, sort_order) VALUES (?1, ?2, ?3, ?4)",
            entity_id, title, text, last + 1);
    return conn.last_insert_rowid();
}

std::vector<EntityFreeNote> list_entity_free_notes(Connection& conn, std::int64_t entity_id) {
    Statement st(conn,
                 "SELECT id, entity_id, title, text, sort_order, created_at, status FROM entity_free_notes "
                 "WHERE entity_id = ?1 ORDER BY sort_order ASC, created_at ASC, id ASC");
    st.bind(1, entity_id);
    std::vector<EntityFreeNote> out;
    while (st.step()) {
        out.push_back(
            EntityFreeNote{st.int64(0), st.int64(1), st.text(2), st.text(3), st.int64(4), st.text(5), st.text(6)});
    }
    return out;
}

void update_entity_free_note(Connection& conn, std::int64_t id, std::string_view title, std::string_view text) {
    execute(conn, "UPDATE entity_free_notes SET title = ?1, text = ?2 WHERE id = ?3", title, text, id);
}

void update_entity_free_note_status(Connection& conn, std::int64_t id, std::string_view status) {
    execute(conn, "UPDATE entity_free_notes SET status = ?1 WHERE id = ?2", status, id);
}

void move_entity_free_note(Connection& conn, std::int64_t id, std::int64_t new_entity_id) {
    // Moving a note to the entity it already belongs to sends it to the end, since the subquery
    // counts the note itself: from orders 0, 1 and 2, the first becomes 3. The former entity's
    // notes keep their numbers, as a gap does not change their order.
    execute(conn,
            "UPDATE entity_free_notes SET entity_id = ?1, sort_order = "
            "(SELECT COALESCE(MAX(sort_order), -1) + 1 FROM entity_free_notes WHERE entity_id = ?1) WHERE id = ?2",
            new_entity_id, id);
}

void reorder_entity_free_notes(Connection& conn, const std::vector<std::int64_t>& ids) {
    write_positions(conn, OrderedTable::EntityFreeNotes, ids);
}

void delete_entity_free_note(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM entity_free_notes WHERE id = ?1", id);
}

}  // namespace tlw::db
