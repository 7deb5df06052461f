#pragma once
// famous_books — the library's records and the statements on its one table. A book is named across
// the system by a library id, "seed:" or "user:" and its row id; seed books come from the read-only
// seed file, user books from the user's own file. The stored analyses are one JSON text kept and
// returned exactly as saved: this module never reads it. Nothing is cached; every call reads the
// file afresh, and every storage failure passes SQLite's own text through.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::famous_books {

/// Which of the two library files an id or an operation addresses.
enum class Kind { Seed, User };

/// A parsed library id.
struct LibraryId {
    Kind kind = Kind::Seed;
    std::int64_t row = 0;
};

/// One library entry without its analyses.
struct LibraryBook {
    std::string id;      // "seed:12", "user:3"
    std::string origin;  // "bundled" or "user"
    std::string title;
    std::string author;
    std::string source;
    std::int64_t word_count = 0;
    std::string imported_at;
};

/// A library entry with its stored analyses, exactly as saved.
struct LibraryBookDetail {
    LibraryBook book;
    std::string analyses_json;
};

/// The id prefix of a kind: "seed" or "user".
const char* prefix_of(Kind kind);
/// The `origin` of a kind's books: "bundled" or "user".
const char* origin_of(Kind kind);
/// The text form of an id: prefix, colon, row id.
std::string format_id(Kind kind, std::int64_t row);

/// Reads "seed:N", "user:N" or a bare N (a seed book); N is an optional single sign and ASCII digits
/// within the signed 64-bit range. Anything else is none.
std::optional<LibraryId> parse_id(std::string_view text);

/// Every book of one library file in ascending id, with the given id prefix and origin. The first row
/// that cannot be read fails the whole read.
std::vector<LibraryBook> read_books(db::Connection& conn, std::string_view prefix, std::string_view origin);

/// Sorts a list by lower-cased title, then lower-cased author (full Unicode lower case, compared as
/// UTF-8 bytes); books equal in both keep their order.
void sort_books(std::vector<LibraryBook>& books);

/// The book with this row id, or none when there is no such row.
std::optional<LibraryBookDetail> get_book(db::Connection& conn, Kind kind, std::int64_t row);

/// What a save writes.
struct BookSave {
    std::string title;
    std::string author;
    std::string source;
    std::int64_t word_count = 0;
    std::string analyses_json;
};

/// Saves a book into one library, replacing the earlier save of the same source (keeping its id,
/// refreshing imported_at) or adding a row. Answers the book's row id. A lookup that fails for any
/// reason but "no row" fails the save: a passing storage error must not add a second copy.
std::int64_t save_book(db::Connection& conn, const BookSave& save);

/// Renames a book; an absent row changes nothing.
void rename_book(db::Connection& conn, std::int64_t row, const std::string& title, const std::string& author);

/// Deletes a book; an absent row deletes nothing.
void delete_book(db::Connection& conn, std::int64_t row);

json to_json(const LibraryBook& b);
json to_json(const LibraryBookDetail& d);

}  // namespace tlw::famous_books
