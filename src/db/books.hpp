#pragma once
// Books: a project is a series of one or more books. Chapters, format profiles and matter pages
// belong to one book each; the story bible, statistics, sprints, boards and word lists belong to the
// whole project. Per-book settings live in `project_settings` under "book:<id>:<name>".
//
// Invariant kept here: deletion refuses to remove the last book (opening a project creates the first
// one). Only deletion is transactional; creating and reordering commit statement by statement, so a
// failure part-way leaves what was written before it.
//
// Every function throws db::DbError (SQLite's message, or "Query returned no rows").
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One book as the page sees it. Field order is the JSON key order.
struct Book {
    std::int64_t id = 0;
    std::string title;               // stored trimmed
    std::int64_t sort_order = 0;     // smaller first; ties by id
    std::int64_t chapter_count = 0;  // live chapters only: neither in the bin nor versions
    std::string created_at;          // CURRENT_TIMESTAMP text as stored
};

json to_json(const Book& book);

/// The message of the refusal to delete a project's only book (a constraint-violation error).
inline constexpr const char* kLastBookText = "Cannot delete the last book in a project";

/// The title of book `book_id`, none when no book has that id.
std::optional<std::string> get_book_title(Connection& conn, std::int64_t book_id);
/// Every book in display order.
std::vector<Book> list_books(Connection& conn);
/// The active book; "Query returned no rows" when the project has no book.
Book get_active_book(Connection& conn);
/// Makes `book_id` the active book. Returns false, writing nothing, when no book has that id.
bool set_active_book(Connection& conn, std::int64_t book_id);
/// Adds a book after the others with its default typesetting data and an empty first chapter
/// "Chapter 1"; returns its id. The new book does not become active. `title` is trimmed here.
std::int64_t create_book(Connection& conn, std::string_view title);
/// Sets the title as given (callers trim and refuse empty titles); an unknown id changes nothing.
void rename_book(Connection& conn, std::int64_t book_id, std::string_view title);
/// Gives each listed book its position in the list (from 0) as sort order, one statement each.
void reorder_books(Connection& conn, std::span<const std::int64_t> ids);
/// Deletes a book with its chapters (live, binned and versions) and what hangs on them, its format
/// profiles and pages, and its settings, in one transaction; the active book moves to the first
/// remaining book when it was this one. Refuses the last book with DbError(kLastBookText,
/// SQLITE_CONSTRAINT) before changing anything. An id that names no book changes nothing.
void delete_book(Connection& conn, std::int64_t book_id);

}  // namespace tlw::db
