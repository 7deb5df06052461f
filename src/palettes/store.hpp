#pragma once
// The palette records as they cross the command boundary, their readers, and every read and write
// of palettes, groups, sections and words that the palette commands make. Each function runs on the
// one palette connection, which the caller holds under its lock; counts are computed on every read,
// nothing stores them. A new palette, group, section or word takes one more than the largest sort
// order among its siblings (0 for the first); nothing is renumbered. Only `create_word_group`
// refuses the built-in palette; `update_palette` and `delete_palette` simply match no row for it.
// Errors are SQLite's messages, "Query returned no rows" for a missing row, unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::palettes {

struct Palette {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> description;
    bool is_system = false;
    bool is_active = false;
    std::int64_t sort_order = 0;
    std::int64_t group_count = 0;
    std::int64_t entry_count = 0;
    std::string created_at;
};

struct WordGroup {
    std::int64_t id = 0;
    std::int64_t palette_id = 0;
    std::string name;
    std::optional<std::string> description;
    std::int64_t sort_order = 0;
    std::int64_t entry_count = 0;
};

struct WordSection {
    std::int64_t id = 0;
    std::int64_t group_id = 0;
    std::string name;
    std::int64_t sort_order = 0;
};

struct WordEntry {
    std::int64_t id = 0;
    std::int64_t group_id = 0;
    std::optional<std::int64_t> section_id;
    std::string word;
    std::int64_t sort_order = 0;
};

struct WordGroupDetail {
    WordGroup group;
    std::vector<WordSection> sections;
    std::vector<WordEntry> entries;
};

struct SearchHit {
    std::int64_t group_id = 0;
    std::string group_name;
    std::optional<std::string> section_name;
    std::string word;
    std::int64_t entry_id = 0;
};

json to_json(const Palette& p);
json to_json(const WordGroup& g);
json to_json(const WordSection& s);
json to_json(const WordEntry& e);
json to_json(const WordGroupDetail& d);
json to_json(const SearchHit& h);

/// The select of palettes with their counts, and of groups with their word count; a statement is
/// one of these followed by a clause that begins with a blank.
extern const char* const kPaletteSelect;
extern const char* const kGroupSelect;

/// Row readers of the two selects, by column position; throw DbError for a value of the wrong kind.
Palette read_palette(const db::Statement& row);
WordGroup read_group(const db::Statement& row);

// Reading.
std::vector<Palette> get_palettes(db::Connection& conn);
std::vector<WordGroup> get_word_groups(db::Connection& conn, std::int64_t palette_id);
WordGroupDetail get_word_group(db::Connection& conn, std::int64_t id);
std::vector<WordGroup> get_active_groups(db::Connection& conn);
std::vector<std::string> get_all_section_names(db::Connection& conn);

// Whole palettes.
Palette create_palette(db::Connection& conn, const std::string& name, const std::optional<std::string>& description);
void update_palette(db::Connection& conn, std::int64_t id, const std::string& name,
                    const std::optional<std::string>& description);
void delete_palette(db::Connection& conn, std::int64_t id);
void toggle_palette(db::Connection& conn, std::int64_t id, bool active);
/// A deep copy into a new, switched-on user palette placed last. Runs in one transaction: a failure
/// leaves no part of the copy behind.
Palette copy_palette(db::Connection& conn, std::int64_t source_id, const std::string& new_name);

// Groups and sections.
WordGroup create_word_group(db::Connection& conn, std::int64_t palette_id, const std::string& name,
                            const std::optional<std::string>& description);
void update_word_group(db::Connection& conn, std::int64_t id, const std::string& name,
                       const std::optional<std::string>& description);
void delete_word_group(db::Connection& conn, std::int64_t id);
WordSection add_section(db::Connection& conn, std::int64_t group_id, const std::string& name);
void rename_section(db::Connection& conn, std::int64_t id, const std::string& name);
/// Detaches the section's words (they stay in the group) and deletes it, in one transaction.
void delete_section(db::Connection& conn, std::int64_t id);
void add_all_sections(db::Connection& conn, std::int64_t group_id, const std::vector<std::string>& names);

// Words.
WordEntry add_word_entry(db::Connection& conn, std::int64_t group_id, std::optional<std::int64_t> section_id,
                         const std::string& word);
/// Adds each text trimmed of White_Space, skipping blanks and texts the scope (the section, or the
/// group's words without a section) already holds when A-Z are folded to a-z.
void add_word_entries(db::Connection& conn, std::int64_t group_id, std::optional<std::int64_t> section_id,
                      const std::vector<std::string>& words);
/// Stores `word` as given; the caller trims it and refuses an empty one.
void update_word_entry(db::Connection& conn, std::int64_t id, const std::string& word);
void remove_word_entry(db::Connection& conn, std::int64_t id);

/// The error text of an empty word.
inline constexpr const char* kWordEmpty = "Word cannot be empty";
/// The error text for a change to the built-in palette.
inline constexpr const char* kSystemPalette = "Cannot modify system palette";

}  // namespace tlw::palettes
