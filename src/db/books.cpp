/*
 * Books are listed, added, renamed, ordered and removed here, along with the rows and settings
 * tied to them by book id. The listing and the active-book read share one select and one row
 * reader, so the two must agree on column positions. The active book is a project setting holding
 * an id as text: set_active_book writes it after a check, and delete_book moves it on when it
 * names the removed book. Deletion works from the outside in, dependents before chapters and the
 * book row last, within one transaction.
 */
#include "db/books.hpp"

#include "db/active_book.hpp"
#include "db/format_defaults.hpp"
#include "db/settings.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::db {
namespace {

// The subquery counts a chapter once however many versions it has: one live chapter with two
// versions, plus one in the bin, gives 1.
constexpr const char* kBookSelect =
    "SELECT b.id, b.title, b.sort_order, b.created_at, "
    "(SELECT COUNT(*) FROM chapters c WHERE c.book_id = b.id AND COALESCE(c.deleted, 0) = 0 "
    "AND c.version_of IS NULL) FROM books b";

// The select yields created_at before the count, while the struct ends with created_at, hence
// index 4 ahead of 3.
Book read_book(const Statement& st) { return Book{st.int64(0), st.text(1), st.int64(2), st.int64(4), st.text(3)}; }

// Rows that hang on the book's chapters without a cascading reference, deleted before the chapters.
constexpr const char* kChapterDependents[] = {
    "DELETE FROM comments WHERE chapter_id IN (SELECT id FROM chapters WHERE book_id = ?1)",
    "DELETE FROM state_markers WHERE chapter_id IN (SELECT id FROM chapters WHERE book_id = ?1)",
    "DELETE FROM time_section_order WHERE chapter_id IN (SELECT id FROM chapters WHERE book_id = ?1)",
    "DELETE FROM entity_notes WHERE chapter_id IN (SELECT id FROM chapters WHERE book_id = ?1)",
};

}  // namespace

std::vector<Book> list_books(Connection& conn) {
    Statement st(conn, std::string(kBookSelect) + " ORDER BY b.sort_order ASC, b.id ASC");
    std::vector<Book> out;
    while (st.step()) {
        out.push_back(read_book(st));
    }
    return out;
}

std::optional<std::string> get_book_title(Connection& conn, std::int64_t book_id) {
    Statement st(conn, "SELECT title FROM books WHERE id = ?1");
    st.bind(1, book_id);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.text(0);
}

Book get_active_book(Connection& conn) {
    std::int64_t id = active_book_id(conn);
    Statement st(conn, std::string(kBookSelect) + " WHERE b.id = ?1");
    st.bind(1, id);
    // Throws when the active id matches no row, so read_book always has a row to read.
    st.step_one();
    return read_book(st);
}

bool set_active_book(Connection& conn, std::int64_t book_id) {
    if (query_int64(conn, "SELECT EXISTS(SELECT 1 FROM books WHERE id = ?1)", book_id) == 0) {
        return false;
    }
    set_project_setting(conn, "active_book_id", std::to_string(book_id));
    return true;
}

std::int64_t create_book(Connection& conn, std::string_view title) {
    // The -1 makes the first book's order 0; with orders 0, 1 and 4 the next book gets 5, so gaps
    // are not filled.
    std::int64_t order = query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM books") + 1;
    execute(conn, "INSERT INTO books (title, sort_order) VALUES (?1, ?2)", text_utils::trim_white(title), order);
    // Read before anything else is inserted, because each later insert on this connection can
    // replace the last row id.
    std::int64_t id = conn.last_insert_rowid();
    seed_default_profiles(conn, id);
    Statement st(conn, "INSERT INTO chapters (title, content, sort_order, book_id) VALUES (?1, ?2, ?3, ?4)");
    // The empty Blob stores a zero-length document rather than NULL, which the strict chapter
    // reader would reject.
    st.bind(1, "Chapter 1").bind(2, Blob{}).bind(3, 1).bind(4, id);
    st.run();
    return id;
}

void rename_book(Connection& conn, std::int64_t book_id, std::string_view title) {
    execute(conn, "UPDATE books SET title = ?1 WHERE id = ?2", title, book_id);
}

void reorder_books(Connection& conn, std::span<const std::int64_t> ids) {
    if (ids.empty()) {
        return;
    }
    Statement st(conn, "UPDATE books SET sort_order = ?1 WHERE id = ?2");
    for (std::size_t position = 0; position < ids.size(); ++position) {
        st.reset();
        st.bind(1, static_cast<std::int64_t>(position)).bind(2, ids[position]);
        st.run();
    }
}

void delete_book(Connection& conn, std::int64_t book_id) {
    if (query_int64(conn, "SELECT COUNT(*) FROM books") < 2) {
        throw DbError(kLastBookText, SQLITE_CONSTRAINT);
    }
    Transaction tx(conn);

    // The scroll settings are keyed by profile id, so the ids are collected while the profile rows
    // still exist.
    std::vector<std::int64_t> profiles;
    {
        Statement st(conn, "SELECT id FROM format_profiles WHERE book_id = ?1");
        st.bind(1, book_id);
        while (st.step()) {
            profiles.push_back(st.int64(0));
        }
    }
    // These statements find their rows through the chapters table, so they would match nothing
    // once the chapters were gone.
    for (const char* sql : kChapterDependents) {
        execute(conn, sql, book_id);
    }
    // Planning notes go with their chapters, marker values with their markers and page exclusions
    // with their pages and profiles, by the schema's cascading references.
    execute(conn, "DELETE FROM chapters WHERE book_id = ?1", book_id);
    execute(conn, "DELETE FROM format_profiles WHERE book_id = ?1", book_id);
    execute(conn, "DELETE FROM format_pages WHERE book_id = ?1", book_id);

    std::string id_text = std::to_string(book_id);
    // The colon after the id keeps other books out: for book 7 the pattern matches "book:7:x" but
    // not "book:70:x".
    execute(conn, "DELETE FROM project_settings WHERE key LIKE 'book:' || ?1 || ':%'", book_id);
    execute(conn, "DELETE FROM project_settings WHERE key IN (?1, ?2)", "editor_view_state:" + id_text,
            "format_active_profile:" + id_text);
    for (std::int64_t profile : profiles) {
        delete_project_setting(conn, "format_scroll_" + std::to_string(profile));
    }
    execute(conn, "DELETE FROM books WHERE id = ?1", book_id);

    // Runs after the book row is gone, so the query cannot pick the deleted book. A project
    // without the setting stays without it.
    if (auto stored = get_project_setting(conn, "active_book_id")) {
        if (parse_setting_integer(*stored) == book_id) {
            std::int64_t first = query_int64(conn, "SELECT id FROM books ORDER BY sort_order ASC, id ASC LIMIT 1");
            set_project_setting(conn, "active_book_id", std::to_string(first));
        }
    }
    tx.commit();
}

}  // namespace tlw::db
