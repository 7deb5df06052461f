/*
 * Reads, replaces and clears the story-time order saved for the active book. Saving and clearing
 * share one delete, which picks rows through the chapters' current book.
 */
#include "db/time_section_order.hpp"

#include "db/active_book.hpp"

namespace tlw::db {
namespace {

// Opens no transaction itself; both callers start one first, so the delete takes effect with their
// commit.
void delete_book_rows(Connection& conn, std::int64_t book) {
    execute(conn, "DELETE FROM time_section_order WHERE chapter_id IN (SELECT id FROM chapters WHERE book_id = ?1)",
            book);
}

}  // namespace

std::vector<TimeSectionOrder> get_time_section_order(Connection& conn) {
    const std::int64_t book = active_book_id(conn);
    Statement st(conn,
                 "SELECT t.id, t.chapter_id, t.section_index, t.label, t.story_order FROM time_section_order t "
                 "JOIN chapters c ON c.id = t.chapter_id WHERE c.book_id = ?1 ORDER BY t.story_order ASC, t.id ASC");
    st.bind(1, book);
    std::vector<TimeSectionOrder> out;
    while (st.step()) {
        out.push_back(TimeSectionOrder{st.int64(0), st.int64(1), st.int64(2), st.text(3), st.int64(4)});
    }
    return out;
}

void save_time_section_order(Connection& conn, const std::vector<TimeSectionOrderEntry>& entries) {
    const std::int64_t book = active_book_id(conn);
    // One transaction: a save that fails halfway must not leave the author with a broken order.
    Transaction tx(conn);
    // Old rows go first, since a section saved again would collide with its earlier row. With no
    // entries the save ends here, with the same result as a reset.
    delete_book_rows(conn, book);
    Statement insert(conn,
                     "INSERT INTO time_section_order (chapter_id, section_index, label, story_order) "
                     "VALUES (?1, ?2, ?3, ?4)");
    for (const auto& e : entries) {
        // One prepared statement serves every row; SQLite refuses new bindings on a statement that
        // has run until it is reset.
        insert.reset();
        insert.bind_all(e.chapter_id, e.section_index, e.label, e.story_order);
        insert.run();
    }
    tx.commit();
}

void reset_time_section_order(Connection& conn) {
    const std::int64_t book = active_book_id(conn);
    Transaction tx(conn);
    delete_book_rows(conn, book);
    tx.commit();
}

}  // namespace tlw::db
