#include "db/format_profiles.hpp"

#include <algorithm>
#include <limits>

#include "db/active_book.hpp"

namespace tlw::db {
namespace {

std::string select_profiles(std::string_view rest) {
    return std::string("SELECT ") + kFormatProfileColumns + " FROM format_profiles " + std::string(rest);
}

std::int64_t next_profile_order(Connection& conn, std::int64_t book_id) {
    return query_int64(conn, "SELECT COALESCE(MAX(sort_order), -1) FROM format_profiles WHERE book_id = ?1", book_id) +
           1;
}

bool is_category(std::string_view name) {
    return std::find(std::begin(kProfileCategories), std::end(kProfileCategories), name) !=
           std::end(kProfileCategories);
}

// Columns a paste never writes: the profile's identity, place and target with its trim size.
constexpr std::string_view kNotPasted[] = {"id",         "name",        "book_id",       "sort_order",
                                           "created_at", "target_type", "trim_width_in", "trim_height_in"};

bool is_pasteable(std::string_view column) {
    return std::find(std::begin(kNotPasted), std::end(kNotPasted), column) == std::end(kNotPasted);
}

// A column name as an SQL identifier. The names come from the table itself or the fixed category
// list; quoting keeps even an unusual name from reading as SQL.
std::string quoted_identifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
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
        case json::value_t::string: st.bind(index, v.get_ref<const std::string&>()); break;
        default: st.bind(index, to_json_text(v)); break;
    }
}

}  // namespace

FormatProfile read_profile(const Statement& st) {
    return FormatProfile{st.int64(0),  st.text(1),  st.text(2),  st.real(3),  st.real(4),  st.real(5),
                         st.real(6),   st.real(7),  st.real(8),  st.text(9),  st.real(10), st.real(11),
                         st.int64(12), st.text(13), st.text(14), st.text(15), st.text(16), st.text(17),
                         st.text(18),  st.text(19), st.text(20), st.text(21)};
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
    if (copied == 0) {
        throw DbError(kProfileNotFound, 0);
    }
    std::int64_t new_id = conn.last_insert_rowid();
    execute(conn,
            "INSERT INTO format_page_exclusions (page_id, profile_id) SELECT page_id, ?1 FROM format_page_exclusions "
            "WHERE profile_id = ?2",
            new_id, source_id);
    return new_id;
}

void update_profile_category(Connection& conn, std::int64_t profile_id, std::string_view category,
                             std::string_view json_text) {
    if (!is_category(category)) {
        throw DbError("Invalid parameter name: unknown category: " + std::string(category), 0);
    }
    execute(conn, "UPDATE format_profiles SET " + quoted_identifier(category) + " = ?1 WHERE id = ?2", json_text,
            profile_id);
}

void paste_format_profile_settings(Connection& conn, std::int64_t target_id, const json& settings) {
    std::vector<std::string> columns;
    {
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
    if (columns.empty()) {
        return;
    }
    std::string sql = "UPDATE format_profiles SET ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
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
