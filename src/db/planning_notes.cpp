/*
 * Reads and writes planning notes with prepared statements whose values are bound, not pasted into
 * the SQL. Both listings share one column list and one row reader, differing only in filter and
 * order. Adding and moving first query the target chapter for its next position, then write it in
 * a second statement.
 */
#include "db/planning_notes.hpp"

namespace tlw::db {
namespace {

// The row reader takes these columns by index, so the two must change together; the trailing space
// lets a clause be appended directly.
constexpr const char* kColumns =
    "SELECT id, chapter_id, title, description, sort_order, created_at, status "
    "FROM chapter_planning_notes ";

std::vector<ChapterPlanningNote> read_notes(Statement& st) {
    std::vector<ChapterPlanningNote> out;
    while (st.step()) {
        out.push_back(
            ChapterPlanningNote{st.int64(0), st.int64(1), st.text(2), st.text(3), st.int64(4), st.text(5), st.text(6)});
    }
    return out;
}

// MAX over a chapter with no notes is NULL, which COALESCE turns into -1, so the first note gets
// 0. Positions 0, 1 and 5 give 6: gaps are not filled.
std::int64_t next_position(Connection& conn, std::int64_t chapter_id) {
    return query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM chapter_planning_notes WHERE chapter_id = ?1",
                       chapter_id) +
           1;
}

}  // namespace

std::vector<ChapterPlanningNote> get_chapter_planning_notes(Connection& conn, std::int64_t chapter_id) {
    Statement st(conn, std::string(kColumns) + "WHERE chapter_id = ?1 ORDER BY sort_order ASC, created_at ASC");
    st.bind(1, chapter_id);
    return read_notes(st);
}

std::vector<ChapterPlanningNote> get_all_chapter_planning_notes(Connection& conn) {
    Statement st(conn, std::string(kColumns) + "ORDER BY chapter_id ASC, sort_order ASC");
    return read_notes(st);
}

std::int64_t add_chapter_planning_note(Connection& conn, std::int64_t chapter_id, std::string_view title,
                                       std::string_view description) {
    std::int64_t position = next_position(conn, chapter_id);
    execute(conn,
            "INSERT INTO chapter_planning_notes (chapter_id, title, description, sort_order) VALUES (?1, ?2, ?3, ?4)",
            chapter_id, title, description, position);
    // The id is kept per connection, so it must be read before anything else inserts on this one.
    return conn.last_insert_rowid();
}

void update_chapter_planning_note(Connection& conn, std::int64_t id, std::string_view title,
                                  std::string_view description) {
    execute(conn, "UPDATE chapter_planning_notes SET title = ?1, description = ?2 WHERE id = ?3", title, description,
            id);
}

void update_chapter_planning_note_status(Connection& conn, std::int64_t id, std::string_view status) {
    execute(conn, "UPDATE chapter_planning_notes SET status = ?1 WHERE id = ?2", status, id);
}

void delete_chapter_planning_note(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM chapter_planning_notes WHERE id = ?1", id);
}

void reorder_chapter_planning_notes(Connection& conn, const std::vector<std::int64_t>& ids) {
    Statement st(conn, "UPDATE chapter_planning_notes SET sort_order = ?1 WHERE id = ?2");
    // The list {7, 3} puts note 7 at 0 and note 3 at 1; a note left out keeps its old position.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        st.reset();
        st.bind(1, static_cast<std::int64_t>(i)).bind(2, ids[i]);
        st.run();
    }
}

void move_chapter_planning_note(Connection& conn, std::int64_t id, std::int64_t new_chapter_id) {
    // Read while the note is still in place, so a move within its own chapter counts the note
    // itself: the last of 0, 1, 2 goes to 3.
    std::int64_t position = next_position(conn, new_chapter_id);
    execute(conn, "UPDATE chapter_planning_notes SET chapter_id = ?1, sort_order = ?2 WHERE id = ?3", new_chapter_id,
            position, id);
}

}  // namespace tlw::db
