/*
 * Each function runs one SQL statement on the caller's connection and opens no transaction here,
 * so a caller grouping several changes wraps them in its own.
 */
#include "db/comments.hpp"

namespace tlw::db {

std::vector<Comment> get_chapter_comments(Connection& conn, std::int64_t chapter_id) {
    Statement st(conn,
                 "SELECT id, chapter_id, note_text, created_at, updated_at FROM comments WHERE chapter_id = ?1 "
                 "ORDER BY created_at ASC");
    st.bind(1, chapter_id);
    std::vector<Comment> out;
    while (st.step()) {
        // Columns are read by position, so the SELECT list must keep the field order of Comment; a
        // NULL in one throws, since the getters check the type.
        out.push_back(Comment{st.int64(0), st.int64(1), st.text(2), st.text(3), st.text(4)});
    }
    return out;
}

std::int64_t add_comment(Connection& conn, std::int64_t chapter_id, std::string_view note_text) {
    execute(conn, "INSERT INTO comments (chapter_id, note_text) VALUES (?1, ?2)", chapter_id, note_text);
    // SQLite keeps this id per connection, so read it before another insert runs.
    return conn.last_insert_rowid();
}

void update_comment(Connection& conn, std::int64_t id, std::string_view note_text) {
    // The text binds to ?1 and the id to ?2, the reverse of the parameter order.
    execute(conn, "UPDATE comments SET note_text = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", note_text, id);
}

void delete_comment(Connection& conn, std::int64_t id) { execute(conn, "DELETE FROM comments WHERE id = ?1", id); }

}  // namespace tlw::db
