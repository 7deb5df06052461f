/*
 * Gives rows and settings that belong to no book to the first book, and resolves which book is
 * active. ensure_books depends on its order: insert a book if there is none, pick the first, hand
 * it the rows, move the settings, then store what active_book_id answers. The moves touch only
 * what is still in the old form, so a repeated run leaves moved data alone.
 */
#include "db/active_book.hpp"

#include "db/settings.hpp"
#include "text_utils/numbers.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::db {
namespace {

// Book details that files from before books kept as project-wide settings.
constexpr const char* kMovedBookKeys[] = {
    "subtitle", "author_name",    "series_name", "series_number", "publisher",
    "isbn",     "copyright_year", "language",    "description",   "cover_image_id",
};

// Front-end settings that gained a book id suffix.
constexpr const char* kMovedSuffixKeys[] = {"editor_view_state", "format_active_profile"};

}  // namespace

std::optional<std::int64_t> parse_setting_integer(std::string_view text) {
    return text_utils::parse_int64(text_utils::trim_white(text));
}

std::int64_t active_book_id(Connection& conn) {
    if (auto stored = get_project_setting(conn, "active_book_id")) {
        if (auto id = parse_setting_integer(*stored)) {
            // EXISTS yields a row even for an unknown id, so a stale setting falls through to the
            // first book instead of throwing.
            if (query_int64(conn, "SELECT EXISTS(SELECT 1 FROM books WHERE id = ?1)", *id) != 0) {
                return *id;
            }
        }
    }
    return query_int64(conn, "SELECT id FROM books ORDER BY sort_order ASC, id ASC LIMIT 1");
}

void ensure_books(Connection& conn, std::string_view default_title) {
    if (query_int64(conn, "SELECT COUNT(*) FROM books") == 0) {
        std::string title(default_title);
        if (auto stored = get_project_setting(conn, "book_title")) {
            auto trimmed = text_utils::trim_white(*stored);
            if (!trimmed.empty()) {
                title = std::string(trimmed);
            }
        }
        execute(conn, "INSERT INTO books (title, sort_order) VALUES (?1, 0)", title);
    }
    std::int64_t first = query_int64(conn, "SELECT id FROM books ORDER BY sort_order ASC, id ASC LIMIT 1");

    execute(conn, "UPDATE chapters SET book_id = ?1 WHERE book_id IS NULL", first);
    execute(conn, "UPDATE format_profiles SET book_id = ?1 WHERE book_id IS NULL", first);
    execute(conn, "UPDATE format_pages SET book_id = ?1 WHERE book_id IS NULL", first);

    // With first = 3, "subtitle" moves to "book:3:subtitle".
    std::string prefix = "book:" + std::to_string(first) + ":";
    for (const char* key : kMovedBookKeys) {
        auto value = get_project_setting(conn, key);
        if (!value) {
            continue;
        }
        std::string book_key = prefix + key;
        // A value the book already has wins and the old one is dropped. Storing before deleting
        // means a failure in between loses nothing.
        if (!get_project_setting(conn, book_key)) {
            set_project_setting(conn, book_key, *value);
        }
        delete_project_setting(conn, key);
    }
    delete_project_setting(conn, "book_title");

    for (const char* key : kMovedSuffixKeys) {
        auto value = get_project_setting(conn, key);
        if (!value) {
            continue;
        }
        // Here the id follows the key: "editor_view_state:3".
        std::string book_key = std::string(key) + ":" + std::to_string(first);
        if (!get_project_setting(conn, book_key)) {
            set_project_setting(conn, book_key, *value);
        }
        delete_project_setting(conn, key);
    }

    // Replaces a missing or stale id with the fallback.
    set_project_setting(conn, "active_book_id", std::to_string(active_book_id(conn)));
}

}  // namespace tlw::db
