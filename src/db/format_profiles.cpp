/*
 * Maps rows of `format_profiles` to FormatProfile records and back. Listing and fetching build
 * their query with select_profiles, whose column list fixes the indices read_profile uses;
 * ProfileRowReader then checks the storage class of the columns after the id before taking a
 * value. Adding and duplicating first ask next_profile_order for a place, then insert, then take
 * the new row id from the connection. Identifiers that vary are spliced in through
 * quoted_identifier, after is_category has passed them or the table itself has named them. The
 * functions share no state but the connection.
 */
#include "db/format_profiles.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "db/active_book.hpp"
#include "db/log.hpp"

namespace tlw::db {
namespace {

// `rest` is joined in as raw SQL, so callers pass a fixed clause and bind its values afterwards.
std::string select_profiles(std::string_view rest) {
    return std::string("SELECT ") + kFormatProfileColumns + " FROM format_profiles " + std::string(rest);
}

// MAX over no rows is NULL, which COALESCE turns into -1, so a book's first profile gets 0. With
// orders 0, 1 and 4 the answer is 5: gaps are not filled.
std::int64_t next_profile_order(Connection& conn, std::int64_t book_id) {
    return query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM format_profiles WHERE book_id = ?1", book_id) +
           1;
}

// The match is exact and case-sensitive, as the name goes on to be used as a column name.
bool is_category(std::string_view name) {
    return std::find(std::begin(kProfileCategories), std::end(kProfileCategories), name) !=
           std::end(kProfileCategories);
}

// Columns a paste never writes: the profile's identity, place and target with its trim size.
constexpr std::string_view kNotPasted[] = {"id",         "name",        "book_id",       "sort_order",
                                           "created_at", "target_type", "trim_width_in", "trim_height_in"};

// This tests a list of exclusions, so a column added to the table becomes pasteable unless it is
// also named in kNotPasted.
bool is_pasteable(std::string_view column) {
    return std::find(std::begin(kNotPasted), std::end(kNotPasted), column) == std::end(kNotPasted);
}

// A column name as an SQL identifier. The names come from the table itself or the fixed category
// list; quoting keeps even an unusual name from reading as SQL.
std::string quoted_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        // A quote inside the name is doubled, SQL's escape for it: a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

// Binds one pasted JSON value by the paste's rules.
void bind_json_value(Statement& st, int index, const json& v) {
    switch (v.type()) {
        case json::value_t::null: st.bind(index, nullptr); break;
        case json::value_t::boolean: st.bind(index, std::int64_t{v.get<bool>() ? 1 : 0}); break;
        case json::value_t::number_integer: st.bind(index, v.get<std::int64_t>()); break;
        // The JSON library keeps a parsed non-negative integer as unsigned, so ordinary counts
        // arrive here. SQLite integers are signed 64-bit: 9223372036854775807 is still bound as an
        // integer, while 9223372036854775808 goes in as a real, since the cast would turn it
        // negative.
        case json::value_t::number_unsigned: {
            auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                st.bind(index, static_cast<std::int64_t>(u));
            } else {
                st.bind(index, static_cast<double>(u));
            }
            break;
        }
        case json::value_t::number_float: st.bind(index, v.get<double>()); break;
        // A string is bound as its bare characters, without JSON quotes, so a category given as
        // JSON text is stored as that text.
        case json::value_t::string: st.bind(index, v.get_ref<const std::string&>()); break;
        // Arrays and objects land here and are stored as their JSON text, so a category may also
        // be given as a real object.
        default: st.bind(index, to_json_text(v)); break;
    }
}

}  // namespace

namespace {

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "an integer";
        case SQLITE_FLOAT: return "a real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "a blob";
        default: return "NULL";
    }
}

// Without a precision argument to_chars writes the shortest text that reads back as the same
// double: 0.875 gives "0.875" and 6.0 gives "6". No double needs more than 24 characters in this
// form, so the buffer suffices and the error code is not examined.
std::string shortest(double value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// One profile row read column by column. A column whose value the record cannot take (text in a
// size, a blob, a NULL that an older or newer layout let in) reads as the table's default for that
// column, so one bad value spoils neither the rest of its profile nor a listing of every profile;
// each replacement is noted for the one log line of the row.
struct ProfileRowReader {
    // Held by reference: the statement must outlive the reader and stay on the same row while it
    // is used.
    const Statement& st;
    // Stays empty as long as every column fits, which is how read_profile knows whether to log.
    std::string replaced;

    // Appends one entry such as "font_size_pt holds text, read as 11". It runs before any value is
    // taken from the column, because SQLite's reported type is no longer defined once a read has
    // converted the value.
    void note(int col, std::string_view fallback) {
        if (!replaced.empty()) replaced += "; ";
        replaced += sqlite3_column_name(st.get(), col);
        replaced += " holds ";
        replaced += storage_class_name(sqlite3_column_type(st.get(), col));
        replaced += ", read as ";
        replaced += fallback;
    }
    double real(int col, double fallback) {
        const int type = sqlite3_column_type(st.get(), col);
        // A whole number is a valid size too, so a stored integer 6 is read as 6.0 and not
        // replaced.
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return st.real(col);
        note(col, shortest(fallback));
        return fallback;
    }
    std::int64_t integer(int col, std::int64_t fallback) {
        // Stricter than `real`: a stored real such as 2.5 is replaced by the fallback, not
        // truncated.
        if (sqlite3_column_type(st.get(), col) == SQLITE_INTEGER) return st.int64(col);
        note(col, std::to_string(fallback));
        return fallback;
    }
    std::string text(int col, std::string_view fallback) {
        // A number is not turned into text here, although SQLite could convert it; it counts as a
        // wrong value.
        if (sqlite3_column_type(st.get(), col) == SQLITE_TEXT) return st.text(col);
        note(col, "\"" + std::string(fallback) + "\"");
        return std::string(fallback);
    }
};

}  // namespace

// The initializer is positional, so kFormatProfileColumns, the fields of FormatProfile and these
// indices must change together. Braced initializers run from left to right, so the notes come out
// in column order. The fallbacks are literals that repeat the table's defaults and have to follow
// any change to them.
FormatProfile read_profile(const Statement& st) {
    ProfileRowReader r{st, {}};
    // The row id is the table's integer key: it cannot hold anything else.
    FormatProfile p{
        st.int64(0),      r.text(1, ""),    r.text(2, "print"), r.real(3, 6.0),   r.real(4, 9.0),
        r.real(5, 0.875), r.real(6, 0.875), r.real(7, 0.625),   r.real(8, 0.875), r.text(9, "Liberation Serif"),
        r.real(10, 11.0), r.real(11, 1.4),  r.integer(12, 0),   r.text(13, "{}"), r.text(14, "{}"),
        r.text(15, "{}"), r.text(16, "{}"), r.text(17, "{}"),   r.text(18, "{}"), r.text(19, "{}"),
        r.text(20, "{}"), r.text(21, "")};
    // Logged after the record is built because the line names the profile by id and name. The
    // stored value stays as it is, so each later read of the row logs it again.
    if (!r.replaced.empty()) {
        log(LogLevel::Warn, "tlw::db::format_profiles",
            "[format] profile " + std::to_string(p.id) + " (" + p.name + "): " + r.replaced);
    }
    return p;
}

std::vector<FormatProfile> list_format_profiles(Connection& conn) {
    std::int64_t book_id = active_book_id(conn);
    Statement st(conn, select_profiles("WHERE book_id = ?1 ORDER BY sort_order ASC"));
    st.bind(1, book_id);
    std::vector<FormatProfile> out;
    while (st.step()) {
        out.push_back(read_profile(st));
    }
    return out;
}

std::optional<FormatProfile> get_format_profile(Connection& conn, std::int64_t id) {
    Statement st(conn, select_profiles("WHERE id = ?1"));
    st.bind(1, id);
    if (!st.step()) {
        return std::nullopt;
    }
    return read_profile(st);
}

std::int64_t add_format_profile(Connection& conn, std::string_view name, std::string_view target_type,
                                double trim_width_in, double trim_height_in) {
    std::int64_t book_id = active_book_id(conn);
    std::int64_t order = next_profile_order(conn, book_id);
    execute(conn,
            "INSERT INTO format_profiles (name, target_type, trim_width_in, trim_height_in, sort_order, book_id) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            name, target_type, trim_width_in, trim_height_in, order, book_id);
    return conn.last_insert_rowid();
}

// The order, the book and the eight JSON categories are not in the SET list, so saving the basics
// leaves them alone.
void update_format_profile(Connection& conn, std::int64_t id, const ProfileBasics& b) {
    execute(conn,
            "UPDATE format_profiles SET name=?1, target_type=?2, trim_width_in=?3, trim_height_in=?4, "
            "margin_top_in=?5, margin_bottom_in=?6, margin_outside_in=?7, margin_inside_in=?8, font_body=?9, "
            "font_size_pt=?10, line_spacing=?11 WHERE id=?12",
            b.name, b.target_type, b.trim_width_in, b.trim_height_in, b.margin_top_in, b.margin_bottom_in,
            b.margin_outside_in, b.margin_inside_in, b.font_body, b.font_size_pt, b.line_spacing, id);
}

void delete_format_profile(Connection& conn, std::int64_t id) {
    execute(conn, "DELETE FROM format_profiles WHERE id = ?1", id);
}

std::int64_t duplicate_format_profile(Connection& conn, std::int64_t source_id, std::string_view new_name) {
    std::int64_t order = next_profile_order(conn, active_book_id(conn));
    // INSERT ... SELECT copies inside SQLite, and the two column lists must match position by
    // position: ?1 stands where the name goes and ?2 where the sort order goes. A new settings
    // column has to be added to both lists or copies will get its default. `id` and `created_at`
    // are left out so that the copy receives its own.
    std::int64_t copied = execute(
        conn,
        "INSERT INTO format_profiles (name, target_type, trim_width_in, trim_height_in, margin_top_in, "
        "margin_bottom_in, margin_outside_in, margin_inside_in, font_body, font_size_pt, line_spacing, sort_order, "
        "book_id, chapter_headings_json, paragraph_json, headings_json, breaks_json, print_layout_json, "
        "typography_json, header_footer_json, trim_json) SELECT ?1, target_type, trim_width_in, trim_height_in, "
        "margin_top_in, margin_bottom_in, margin_outside_in, margin_inside_in, font_body, font_size_pt, "
        "line_spacing, ?2, book_id, chapter_headings_json, paragraph_json, headings_json, breaks_json, "
        "print_layout_json, typography_json, header_footer_json, trim_json FROM format_profiles WHERE id = ?3",
        new_name, order, source_id);
    // A missing source selects no row, so nothing is inserted. This has to be settled before the
    // row id is read, which would otherwise still be that of some earlier insert.
    if (copied == 0) {
        throw DbError(kProfileNotFound, 0);
    }
    // Taken before the next statement, whose own inserts would move the connection's last row id.
    std::int64_t new_id = conn.last_insert_rowid();
    execute(conn,
            "INSERT INTO format_page_exclusions (page_id, profile_id) SELECT page_id, ?1 FROM format_page_exclusions "
            "WHERE profile_id = ?2",
            new_id, source_id);
    return new_id;
}

void update_profile_category(Connection& conn, std::int64_t profile_id, std::string_view category,
                             std::string_view json_text) {
    // An identifier cannot be bound as a parameter, so the name is checked before any SQL is
    // built. Real columns outside the list, such as book_id, are refused as well.
    if (!is_category(category)) {
        throw DbError("Invalid parameter name: unknown category: " + std::string(category), 0);
    }
    execute(conn, "UPDATE format_profiles SET " + quoted_identifier(category) + " = ?1 WHERE id = ?2", json_text,
            profile_id);
}

void paste_format_profile_settings(Connection& conn, std::int64_t target_id, const json& settings) {
    std::vector<std::string> columns;
    {
        // The inner block ends this statement's life before the UPDATE on the same table is
        // prepared. Column 1 of table_info is the column's name.
        Statement info(conn, "PRAGMA table_info(format_profiles)");
        while (info.step()) {
            if (info.is_null(1) || sqlite3_column_type(info.get(), 1) != SQLITE_TEXT) {
                continue;
            }
            std::string column = info.text(1);
            if (is_pasteable(column) && settings.contains(column)) {
                columns.push_back(std::move(column));
            }
        }
    }
    // With no column the SQL would read SET followed directly by WHERE, a syntax error.
    if (columns.empty()) {
        return;
    }
    std::string sql = "UPDATE format_profiles SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // For font_body and line_spacing this builds "font_body" = ?, "line_spacing" = ? and the
        // id follows as a third parameter. Plain question marks are numbered from left to right,
        // so the binding loop below must walk `columns` in the same order: 1 and 2 for the values,
        // 3 for the id.
        sql += (i ? ", " : "") + quoted_identifier(columns[i]) + " = ?";
    }
    sql += " WHERE id = ?";
    Statement st(conn, sql);
    int index = 0;
    for (const auto& column : columns) {
        bind_json_value(st, ++index, settings.at(column));
    }
    st.bind(++index, target_id);
    st.run();
}

}  // namespace tlw::db
