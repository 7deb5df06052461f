/*
 * Converts library ids to and from text and maps rows of the famous_books table to records. The
 * caller supplies the connection, and thereby picks the file; the kind or prefix passed along just
 * labels the books that come back. Reads go through book_of, which relies on a fixed column order,
 * and a save looks up the source first to choose between update and insert.
 */
#include "famous_books/library.hpp"

#include <algorithm>
#include <charconv>

#include "text_utils/unicode.hpp"

namespace tlw::famous_books {
namespace {

// An optional single sign, then one or more ASCII digits and nothing else, within 64 bits.
std::optional<std::int64_t> parse_row(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    // Rejects "", "+" and "-", and also "+-5", since one sign at most was removed. Past this point
    // `text` has at least one character, so front() below is valid.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a leading minus but no plus; the plus is dropped here.
    std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The digits are already checked, so what fails here is the range: "9223372036854775808" is
    // refused, while "-9223372036854775808" still fits.
    if (ec != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return value;
}

// Columns are read by position, so each SELECT that feeds this must begin with id, title, author,
// source, word_count, imported_at in that order.
LibraryBook book_of(const db::Statement& st, std::string_view prefix, std::string_view origin) {
    LibraryBook b;
    b.id = std::string(prefix) + ":" + std::to_string(st.int64(0));
    b.origin = std::string(origin);
    b.title = st.text(1);
    b.author = st.text(2);
    b.source = st.text(3);
    b.word_count = st.int64(4);
    b.imported_at = st.text(5);
    return b;
}

}  // namespace

// These strings must stay equal to the prefixes parse_id accepts, or ids from format_id could not
// be read back.
const char* prefix_of(Kind kind) { return kind == Kind::Seed ? "seed" : "user"; }

const char* origin_of(Kind kind) { return kind == Kind::Seed ? "bundled" : "user"; }

std::string format_id(Kind kind, std::int64_t row) { return std::string(prefix_of(kind)) + ":" + std::to_string(row); }

std::optional<LibraryId> parse_id(std::string_view text) {
    // The first colon splits the text: "12" gives seed row 12, "user:3" gives user row 3, ":3"
    // fails on its empty prefix, and "user:3:4" fails because "3:4" is not a number.
    auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto row = parse_row(text);
        return row ? std::optional<LibraryId>(LibraryId{Kind::Seed, *row}) : std::nullopt;
    }
    std::string_view prefix = text.substr(0, colon);
    Kind kind;
    if (prefix == "seed") {
        kind = Kind::Seed;
    } else if (prefix == "user") {
        kind = Kind::User;
    } else {
        return std::nullopt;
    }
    auto row = parse_row(text.substr(colon + 1));
    return row ? std::optional<LibraryId>(LibraryId{kind, *row}) : std::nullopt;
}

std::vector<LibraryBook> read_books(db::Connection& conn, std::string_view prefix, std::string_view origin) {
    db::Statement st(conn, "SELECT id, title, author, source, word_count, imported_at FROM famous_books");
    std::vector<LibraryBook> books;
    while (st.step()) {
        books.push_back(book_of(st, prefix, origin));
    }
    return books;
}

void sort_books(std::vector<LibraryBook>& books) {
    // Holds the lower-cased keys beside the book, so each is computed once and not again in every
    // comparison.
    struct Keyed {
        std::string title;
        std::string author;
        LibraryBook book;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(books.size());
    for (auto& b : books) {
        // Braced initialisers are evaluated left to right, so both keys are taken from the book
        // before it is moved away.
        keyed.push_back({text_utils::lower_full(b.title), text_utils::lower_full(b.author), std::move(b)});
    }
    // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp), so UTF-8 byte
    // order, with a prefix first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.title != b.title) {
            return a.title < b.title;
        }
        return a.author < b.author;
    });
    // The books were moved out above; the emptied list is refilled in sorted order.
    books.clear();
    for (auto& k : keyed) {
        books.push_back(std::move(k.book));
    }
}

std::optional<LibraryBookDetail> get_book(db::Connection& conn, Kind kind, std::int64_t row) {
    db::Statement st(conn,
                     "SELECT id, title, author, source, word_count, imported_at, analyses_json FROM famous_books "
                     "WHERE id = ?1");
    st.bind(1, row);
    if (!st.step()) {
        return std::nullopt;
    }
    LibraryBookDetail d;
    d.book = book_of(st, prefix_of(kind), origin_of(kind));
    // Column 6 follows the six that book_of reads.
    d.analyses_json = st.text(6);
    return d;
}

std::int64_t save_book(db::Connection& conn, const BookSave& save) {
    std::optional<std::int64_t> earlier;
    {
        // The block ends the lookup statement's life before the update or insert runs on the same
        // connection.
        db::Statement st(conn, "SELECT id FROM famous_books WHERE source = ?1");
        st.bind(1, save.source);
        if (st.step()) {
            earlier = st.int64(0);
        }
    }
    if (earlier) {
        // The row is updated in place so that its id stays valid for whoever holds it. imported_at
        // is set by hand because a column default applies on insert alone.
        db::execute(conn,
                    "UPDATE famous_books SET title = ?1, author = ?2, word_count = ?3, analyses_json = ?4, "
                    "imported_at = CURRENT_TIMESTAMP WHERE id = ?5",
                    save.title, save.author, save.word_count, save.analyses_json, *earlier);
        return *earlier;
    }
    db::execute(conn,
                "INSERT INTO famous_books (title, author, source, word_count, analyses_json) "
                "VALUES (?1, ?2, ?3, ?4, ?5)",
                save.title, save.author, save.source, save.word_count, save.analyses_json);
    // SQLite keeps this value per connection, so it must be read before another insert runs on
    // `conn`.
    return conn.last_insert_rowid();
}

void rename_book(db::Connection& conn, std::int64_t row, const std::string& title, const std::string& author) {
    // The source is left alone, so a later save of the same source still finds this row and
    // replaces the new title and author.
    db::execute(conn, "UPDATE famous_books SET title = ?1, author = ?2 WHERE id = ?3", title, author, row);
}

void delete_book(db::Connection& conn, std::int64_t row) {
    db::execute(conn, "DELETE FROM famous_books WHERE id = ?1", row);
}

json to_json(const LibraryBookDetail& d) {
    json out = to_json(d.book);
    // Added as a JSON string, not as a nested object, so the client must parse it itself.
    out["analysesJson"] = d.analyses_json;
    return out;
}

}  // namespace tlw::famous_books
