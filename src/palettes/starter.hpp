#pragma once
// The built-in palette's content: a table compiled into the executable (src/data/palettes/), read
// into plain records and inserted by `seed_starter_data` inside the start-up rebuild's transaction.
// The table holds one record per line, a kind tag and then tab-separated fields; its layout is
// described at the head of the table itself. The embedded table is checked by a test, so a table
// that does not read is caught by the build's tests and never at start-up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"

namespace tlw::palettes {

/// The fixed section names of every emotion group, in their order.
inline constexpr const char* kEmotionSections[4] = {"Physical Signals", "Internal Sensations", "Mental Responses",
                                                    "Suppression Cues"};

struct StarterSection {
    std::string name;
    std::vector<std::string> phrases;
};

/// One group: an emotion group has a description (absent while the table leaves it empty) and the
/// four sections; an unsectioned group has neither and keeps its phrases directly.
struct StarterGroup {
    std::string name;
    bool sectioned = false;
    std::optional<std::string> description;
    std::vector<StarterSection> sections;
    std::vector<std::string> phrases;
};

struct StarterPalette {
    std::string name;
    std::string description;
    std::vector<StarterGroup> groups;  // the emotion groups first, then the unsectioned ones
};

/// Reads a table; throws Error("starter palette table, line N: ...") at the first record that does
/// not fit the layout.
StarterPalette parse_starter_table(std::string_view text);

/// The embedded table, read once.
const StarterPalette& starter_palette();

/// Inserts the built-in palette with all its groups, sections and phrases, one single-row insert
/// each, in table order. Opens no transaction of its own: the caller's transaction holds the rows.
/// Throws the first insert's DbError.
void seed_starter_data(db::Connection& conn);
void seed_starter_data(db::Connection& conn, const StarterPalette& content);

}  // namespace tlw::palettes
