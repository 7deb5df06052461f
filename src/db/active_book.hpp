#pragma once
// The active book — the one book that every per-book query reads and writes — and `ensure_books`,
// which runs at every open: it makes sure the project holds a book, gives rows from before books to
// the first book, moves book details once kept project-wide into that book, and records the active
// book. No command takes a book id from the page for per-book queries; they all ask `active_book_id`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace tlw::db {

/// The stored `active_book_id` when it names an existing book, else the first book by sort order
/// (ties by id). Throws DbError("Query returned no rows") when the project has no book.
std::int64_t active_book_id(Connection& conn);

/// Decimal integer text with one optional sign, surrounding white space removed; none on any other
/// character, an empty text or overflow.
std::optional<std::int64_t> parse_setting_integer(std::string_view text);

/// Makes sure a book exists (titled by the `book_title` setting, else `default_title`), moves rows and
/// settings from before books to the first book, and stores `active_book_id`. Throws DbError.
void ensure_books(Connection& conn, std::string_view default_title);

}  // namespace tlw::db
