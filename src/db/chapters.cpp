/*
 * Chapter rows are turned into records and written back here, with the lists limited to the active
 * book and the other writes addressed by id. The lists run through one helper, which sorts light
 * rows first and fetches documents one by one only when asked to. Two row readers cover the
 * selects with and without the document and share the code for the columns after it. Most writes
 * renew updated_at, which also decides the order of the bin; reordering does not.
 */
#include "db/chapters.hpp"

#include "db/active_book.hpp"

namespace tlw::db {

namespace {

// Reads columns 4 to 15 of the full list, starting at `col` (one earlier in the meta list).
void read_tail(const Statement& st, int col, Chapter& c) {
    // Offsets are relative so that both selects fit: the status, at col + 3, is column 7 in the
    // full list and 6 in the meta list. A column added to one select must be added to the other at
    // the same offset.
    c.deleted = st.int64(col) != 0;
    c.subtitle = st.text(col + 1);
    c.chapter_image_id = st.opt_int64(col + 2);
    c.status = st.text(col + 3);
    c.synopsis = st.text(col + 4);
    c.word_count_target = st.opt_int64(col + 5);
    c.exclude_from_numbering = st.int64(col + 6) != 0;
    c.use_title_as_number = st.int64(col + 7) != 0;
    c.created_at = st.text(col + 8);
    c.updated_at = st.text(col + 9);
    c.has_branch = st.int64(col + 10) != 0;
    c.version_count = st.int64(col + 11);
}

// The fragment must use ?1 for the book and carry its own ORDER BY, since it is appended unchanged
// to the query.
std::vector<Chapter> list_of_book(Connection& conn, const char* where_order, bool meta) {
    std::int64_t book = active_book_id(conn);
    // The rows are sorted without their documents and the documents read by id afterwards: sorting
    // the full rows makes SQLite copy every document into its sorter first.
    Statement st(conn, std::string("SELECT ") + kChapterMetaColumns + " FROM chapters WHERE " + where_order);
    st.bind(1, book);
    std::vector<Chapter> out;
    while (st.step()) {
        out.push_back(map_chapter_meta_row(st));
    }
    if (!meta) {
        Statement content(conn, "SELECT content FROM chapters WHERE id = ?1");
        for (Chapter& c : out) {
            content.reset();
            content.bind(1, c.id);
            // A row that has vanished since the first query keeps an empty document instead of
            // failing the list.
            if (content.step()) c.content = content.blob(0);
        }
    }
    return out;
}

// Both filters read a NULL deleted flag as 0, so such rows count as live.
constexpr const char* kLiveOfBook =
    "COALESCE(deleted, 0) = 0 AND version_of IS NULL AND book_id = ?1 ORDER BY sort_order ASC";
// Any write that stamps updated_at moves a binned chapter to the front, including a rename made
// while it is in the bin.
constexpr const char* kBinOfBook =
    "COALESCE(deleted, 0) = 1 AND version_of IS NULL AND book_id = ?1 ORDER BY updated_at DESC";

}  // namespace

Chapter map_chapter_row(const Statement& st) {
    Chapter c;
    c.id = st.int64(0);
    c.title = st.text(1);
    // The document takes column 2 here, which pushes sort_order to 3 and the shared tail to 4.
    c.content = st.blob(2);
    c.sort_order = st.int64(3);
    read_tail(st, 4, c);
    return c;
}

Chapter map_chapter_meta_row(const Statement& st) {
    Chapter c;
    c.id = st.int64(0);
    c.title = st.text(1);
    c.sort_order = st.int64(2);
    read_tail(st, 3, c);
    return c;
}

std::vector<Chapter> list_chapters(Connection& conn) { return list_of_book(conn, kLiveOfBook, false); }

std::vector<Chapter> list_chapters_meta(Connection& conn) { return list_of_book(conn, kLiveOfBook, true); }

std::vector<Chapter> list_deleted_chapters(Connection& conn) { return list_of_book(conn, kBinOfBook, false); }

// No active book is looked up, so this also works for rows of other books.
std::optional<Chapter> get_chapter(Connection& conn, std::int64_t id) {
    Statement st(conn, std::string("SELECT ") + kChapterColumns + " FROM chapters WHERE id = ?1");
    st.bind(1, id);
    if (!st.step()) {
        return std::nullopt;
    }
    return map_chapter_row(st);
}

std::int64_t add_chapter(Connection& conn, std::string_view title) {
    std::int64_t book = active_book_id(conn);
    // Chapters in the bin keep their place, so they count; versions have no place of their own.
    std::int64_t last = query_int64(
        conn, "SELECT COALESCE(MAX(sort_order), 0) FROM chapters WHERE book_id = ?1 AND version_of IS NULL", book);
    // With live chapters at 1 and 2 and a binned one at 5, the new chapter gets 6, so restoring
    // the binned one cannot collide with it.
    Statement st(conn, "INSERT INTO chapters (title, content, sort_order, book_id) VALUES (?1, ?2, ?3, ?4)");
    // An empty Blob rather than NULL, because the full row reader throws on a document that is not
    // a BLOB.
    st.bind(1, title).bind(2, Blob{}).bind(3, last + 1).bind(4, book);
    st.run();
    return conn.last_insert_rowid();
}

void rename_chapter(Connection& conn, std::int64_t id, std::string_view title) {
    execute(conn, "UPDATE chapters SET title = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", title, id);
}

void set_chapter_deleted(Connection& conn, std::int64_t id, bool in_bin) {
    // The sort order is left alone, so a restored chapter returns to its old place unless the
    // others were renumbered meanwhile.
    execute(conn,
            in_bin ? "UPDATE chapters SET deleted = 1, updated_at = CURRENT_TIMESTAMP WHERE id = ?1"
                   : "UPDATE chapters SET deleted = 0, updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
            id);
}

void reorder_chapters(Connection& conn, std::span<const std::int64_t> ids) {
    if (ids.empty()) {
        return;
    }
    // Chapters left out of the list keep their old number and may then tie with a listed one:
    // reordering two of three chapters writes 0 and 1, whatever the third holds.
    Statement st(conn, "UPDATE chapters SET sort_order = ?1 WHERE id = ?2");
    for (std::size_t position = 0; position < ids.size(); ++position) {
        st.reset();
        st.bind(1, static_cast<std::int64_t>(position)).bind(2, ids[position]);
        st.run();
    }
}

void update_chapter_metadata(Connection& conn, std::int64_t id, const ChapterMetadata& m) {
    // The flags are widened to 64-bit integers for binding, and an image id without a value is
    // stored as NULL. Every field is overwritten, so callers must pass the current values of those
    // they do not mean to change.
    execute(conn,
            "UPDATE chapters SET title = ?1, subtitle = ?2, chapter_image_id = ?3, exclude_from_numbering = ?4, "
            "use_title_as_number = ?5, updated_at = CURRENT_TIMESTAMP WHERE id = ?6",
            m.title, m.subtitle, m.chapter_image_id, std::int64_t{m.exclude_from_numbering},
            std::int64_t{m.use_title_as_number}, id);
}

void update_chapter_outline(Connection& conn, std::int64_t id, std::string_view status, std::string_view synopsis,
                            std::optional<std::int64_t> word_count_target) {
    // All three outline fields are replaced together; an empty status is stored as empty and does
    // not read back as "Outline", which stands in for NULL alone.
    execute(conn,
            "UPDATE chapters SET status = ?1, synopsis = ?2, word_count_target = ?3, updated_at = CURRENT_TIMESTAMP "
            "WHERE id = ?4",
            status, synopsis, word_count_target, id);
}

void update_chapter_content(Connection& conn, std::int64_t id, std::span<const std::uint8_t> content) {
    Statement st(conn, "UPDATE chapters SET content = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2");
    // The span is bound as a BLOB, the type the readers require, and an empty span replaces the
    // stored document too.
    st.bind(1, Blob{content}).bind(2, id);
    st.run();
}

}  // namespace tlw::db
