/*
 * Stores a book's matter pages and the pairs that keep a page out of a profile. Listing a book's
 * pages or exclusions and adding a page first ask for the active book, so their result depends on
 * which book is active at that moment. Calls given a page or profile id use it directly. Sort
 * orders are compared within one position, which is how adding numbers pages and how the listing
 * reads them.
 */
#include "db/format_pages.hpp"

#include "db/active_book.hpp"

namespace tlw::db {

FormatPage read_format_page(const Statement& st) {
    // The indexes follow kFormatPageColumns and the field order of FormatPage; a change to one
    // needs the same change in the others.
    return FormatPage{st.int64(0), st.text(1), st.text(2), st.text(3), st.text(4),
                      st.int64(5), st.text(6), st.text(7), st.text(8), st.text(9)};
}

std::vector<FormatPage> list_format_pages(Connection& conn) {
    std::int64_t book_id = active_book_id(conn);
    Statement st(conn, std::string("SELECT ") + kFormatPageColumns +
                           " FROM format_pages WHERE book_id = ?1 ORDER BY position ASC, sort_order ASC");
    st.bind(1, book_id);
    std::vector<FormatPage> out;
    while (st.step()) {
        out.push_back(read_format_page(st));
    }
    return out;
}

std::int64_t add_format_page(Connection& conn, std::string_view page_role, std::string_view title,
                             std::string_view position) {
    std::int64_t book_id = active_book_id(conn);
    // Each position counts on its own: with front pages at 0, 1 and 2, a new front page gets 3,
    // while the first back page gets 0 because COALESCE turns the missing maximum into -1.
    std::int64_t order =
        query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM format_pages WHERE position = ?1 AND book_id = ?2",
                    position, book_id) +
        1;
    execute(conn,
            "INSERT INTO format_pages (page_role, title, position, sort_order, book_id) VALUES (?1, ?2, ?3, ?4, ?5)",
            page_role, title, position, order, book_id);
    return conn.last_insert_rowid();
}

void update_format_page(Connection& conn, std::int64_t id, const PageFields& f) {
    // All seven values are overwritten, so a caller changing one must fill in the rest from the
    // current row; a field left empty stores empty text.
    execute(conn,
            "UPDATE format_pages SET page_role=?1, title=?2, content=?3, position=?4, include_in=?5, "
            "vertical_align=?6, ebook_metadata_tag=?7 WHERE id=?8",
            f.page_role, f.title, f.content, f.position, f.include_in, f.vertical_align, f.ebook_metadata_tag, id);
}

void delete_format_page(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM format_pages WHERE id = ?1", id);
}

void reorder_format_pages(Connection& conn, std::span<const std::int64_t> ids) {
    if (ids.empty()) {
        return;
    }
    Statement st(conn, "UPDATE format_pages SET sort_order = ?1 WHERE id = ?2");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // SQLite refuses new bindings on a statement that has run until it is reset; on the first
        // pass the reset does nothing. Ids 12, 5 and 9 get orders 0, 1 and 2.
        st.reset();
        st.bind(1, static_cast<std::int64_t>(i)).bind(2, ids[i]);
        st.run();
    }
}

void add_page_exclusion(Connection& conn, std::int64_t page_id, std::int64_t profile_id) {
    // OR IGNORE skips a pair that already exists, but does not silence a foreign-key failure.
    execute(conn, "INSERT OR IGNORE INTO format_page_exclusions (page_id, profile_id) VALUES (?1, ?2)", page_id,
            profile_id);
}

void remove_page_exclusion(Connection& conn, std::int64_t page_id, std::int64_t profile_id) {
    execute(conn, "DELETE FROM format_page_exclusions WHERE page_id = ?1 AND profile_id = ?2", page_id, profile_id);
}

std::vector<PageExclusion> list_all_page_exclusions(Connection& conn) {
    std::int64_t book_id = active_book_id(conn);
    Statement st(conn,
                 "SELECT e.page_id, e.profile_id FROM format_page_exclusions e JOIN format_pages p ON p.id = e.page_id "
                 "WHERE p.book_id = ?1");
    st.bind(1, book_id);
    std::vector<PageExclusion> out;
    while (st.step()) {
        out.push_back(PageExclusion{st.int64(0), st.int64(1)});
    }
    return out;
}

std::vector<std::int64_t> list_excluded_page_ids_for_profile(Connection& conn, std::int64_t profile_id) {
    // No order is requested, so callers should treat the result as a set of ids.
    Statement st(conn, "SELECT page_id FROM format_page_exclusions WHERE profile_id = ?1");
    st.bind(1, profile_id);
    std::vector<std::int64_t> out;
    while (st.step()) {
        out.push_back(st.int64(0));
    }
    return out;
}

}  // namespace tlw::db
