#pragma once
// Format profiles: one `format_profiles` row per named way of typesetting a book (target, trim size,
// margins, body font, and eight settings categories kept as opaque JSON object texts). Every profile
// belongs to one book; listing and creating use the active book, while reading, changing and deleting
// by id do not look at the book. A new profile goes last: the book's largest sort order plus one.
//
// Reads take each column on its own: a NULL or a value of the wrong storage class (text in a size)
// reads as that column's table default and is named in one log line, while the rest of the row and
// every other profile keep their values; nothing is written back. Writes commit
// statement by statement; the paste is a single statement, so it writes all of its columns or none.
// The only identifiers put into SQL are a category from the fixed list below and the table's own
// column names from `PRAGMA table_info`, quoted; every value is bound.
//
// Every function throws db::DbError (SQLite's message, "Query returned no rows" when the project has
// no book, or the texts below).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// One profile; field order is the JSON key order.
struct FormatProfile {
    std::int64_t id = 0;
    std::string name;
    std::string target_type;  // "print" or "ebook"
    double trim_width_in = 0;
    double trim_height_in = 0;
    double margin_top_in = 0;
    double margin_bottom_in = 0;
    double margin_outside_in = 0;
    double margin_inside_in = 0;
    std::string font_body;
    double font_size_pt = 0;
    double line_spacing = 0;
    std::int64_t sort_order = 0;
    std::string chapter_headings_json;
    std::string paragraph_json;
    std::string headings_json;
    std::string breaks_json;
    std::string print_layout_json;
    std::string typography_json;
    std::string header_footer_json;
    std::string trim_json;
    std::string created_at;  // CURRENT_TIMESTAMP text as stored
};

json to_json(const FormatProfile& profile);

/// The 22 columns every profile read selects, in the record's order.
inline constexpr const char* kFormatProfileColumns =
    "id, name, target_type, trim_width_in, trim_height_in, margin_top_in, margin_bottom_in, margin_outside_in, "
    "margin_inside_in, font_body, font_size_pt, line_spacing, sort_order, chapter_headings_json, paragraph_json, "
    "headings_json, breaks_json, print_layout_json, typography_json, header_footer_json, trim_json, created_at";

/// The eight settings categories, named by their columns.
inline constexpr std::string_view kProfileCategories[] = {
    "chapter_headings_json", "paragraph_json",  "headings_json",      "breaks_json",
    "print_layout_json",     "typography_json", "header_footer_json", "trim_json",
};

/// The values `update_format_profile` writes.
struct ProfileBasics {
    std::string name;
    std::string target_type;
    double trim_width_in = 0;
    double trim_height_in = 0;
    double margin_top_in = 0;
    double margin_bottom_in = 0;
    double margin_outside_in = 0;
    double margin_inside_in = 0;
    std::string font_body;
    double font_size_pt = 0;
    double line_spacing = 0;
};

/// The current row of a statement that selected kFormatProfileColumns; a column the record cannot
/// take reads as the table's default for it (`created_at` as the empty text), logged once per row.
FormatProfile read_profile(const Statement& st);

/// The active book's profiles by sort order.
std::vector<FormatProfile> list_format_profiles(Connection& conn);
/// The profile with that id, or none.
std::optional<FormatProfile> get_format_profile(Connection& conn, std::int64_t id);
/// A new profile of the active book with the other columns at their defaults; answers its id.
std::int64_t add_format_profile(Connection& conn, std::string_view name, std::string_view target_type,
                                double trim_width_in, double trim_height_in);
/// Replaces name, target, trim size, margins and font settings; an unknown id changes nothing.
void update_format_profile(Connection& conn, std::int64_t id, const ProfileBasics& basics);
/// Deletes the profile (its exclusions go by the cascade); an unknown id changes nothing.
void delete_format_profile(Connection& conn, std::int64_t id);

/// The text of duplicating a profile that does not exist.
inline constexpr const char* kProfileNotFound = "Profile not found";

/// Copies every setting of `source_id` under `new_name`, last in the active book's list, and gives
/// the copy the source's exclusions; answers the new id. Two statements, no transaction: a failure
/// of the second leaves the copy without exclusions and is reported. A missing source inserts
/// nothing and fails with kProfileNotFound.
std::int64_t duplicate_format_profile(Connection& conn, std::int64_t source_id, std::string_view new_name);

/// Stores `json_text` unchanged in the named category column; a name outside the eight fails with
/// "Invalid parameter name: unknown category: {category}" and touches nothing.
void update_profile_category(Connection& conn, std::int64_t profile_id, std::string_view category,
                             std::string_view json_text);

/// Writes the settings' values to the target's pasteable columns (every column but id, name,
/// book_id, sort_order, created_at, target_type and the trim size) in one statement; other keys are
/// ignored and no matching key writes nothing. `settings` must be a JSON object.
void paste_format_profile_settings(Connection& conn, std::int64_t target_id, const json& settings);

}  // namespace tlw::db
