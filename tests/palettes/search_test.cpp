// The stemmer of the group search, and the full lower case and White_Space trim it and the word
// commands rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "palettes/palette_db.hpp"
#include "palettes/search.hpp"
#include "palettes/store.hpp"
#include "support/temp_dir.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::palettes {
namespace {

TEST(RoughStem, CutsOneSuffixInListOrder) {
    struct Row {
        const char* word;
        const char* stem;
    };
    const Row rows[] = {
        {"Happiness", "happi"},        // lower-cased first
        {"hopelessness", "hopeless"},  // one suffix only: "ness" before "less"
        {"finally", "fin"},            // "ally" before "ly"
        {"really", "real"},            // "ally" would leave 2 bytes, "ly" fits
        {"curious", "cur"},            // "ious" before "ous"
        {"singing", "sing"},
        {"ring", "ring"},  // 4 bytes are not longer than "ing" by more than 2
        {"runs", "run"},
        {"glass", "glass"},
        {"gas", "gas"},    // under 4 bytes
        {"buses", "bus"},  // "es" before the final-"s" rule
        {"frustrated", "frustrat"},
        {"anxieties", "anxieti"},
        {"Anxiety", "anxie"},
        {"angry", "ang"},
        {"", ""},
        {"ÉCOLES", "écol"},  // full lower case; the cut counts bytes
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(rough_stem(row.word), row.stem);
    }
}

TEST(FullLowerCase, MapsEveryCharacterWithIcu) {
    struct Row {
        const char* text;
        const char* lower;
    };
    const Row rows[] = {
        {"Fear", "fear"}, {"ÉLAN", "élan"}, {"ΟΔΟΣ", "οδος"},  // final sigma
        {"İ", "i\u0307"},                                      // one character becomes two: the byte length changes
        {"ß", "ß"},       {"%_", "%_"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(text_utils::lower_full(row.text), row.lower);
    }
}

TEST(WhiteSpaceTrim, TrimsUnicodeWhiteSpaceAtBothEnds) {
    struct Row {
        const char* text;
        const char* trimmed;
    };
    const Row rows[] = {
        {"  Fire  ", "Fire"}, {"", ""},
        {"   ", ""},          {"\u00a0new\u3000\t\n", "new"},
        {"a b", "a b"},       {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not White_Space
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(text_utils::trim_white(std::string_view(row.text)), row.trimmed);
    }
}

}  // namespace
}  // namespace tlw::palettes

namespace tlw::palettes {
namespace {

// Score 1 is decided group by group for a few groups and by one scan of all words for many; both
// must give the same groups, in name order.
TEST(GroupSearch, AWordMatchScoresTheSameForFewAndManyGroups) {
    for (int count : {20, 300}) {
        SCOPED_TRACE(count);
        testing::TempDir dir;
        db::Connection conn = init_palette_db((dir.path() / "palettes.db").string());
        toggle_palette(conn, 1, false);
        Palette p = create_palette(conn, "Many", std::nullopt);
        std::vector<std::string> expected;
        db::Transaction tx(conn);  // one commit for the whole fixture
        for (int i = count - 1; i >= 0; --i) {
            char name[16];
            std::snprintf(name, sizeof name, "G%03d", i);
            WordGroup g = create_word_group(conn, p.id, name, std::string("about nothing"));
            add_word_entries(conn, g.id, std::nullopt, {i % 7 == 0 ? "a NEEDLE here" : "hay"});
            if (i % 7 == 0) expected.insert(expected.begin(), name);
        }
        tx.commit();
        std::vector<std::string> got;
        for (const auto& g : search_word_groups(conn, "needle")) got.push_back(g.name);
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
}  // namespace tlw::palettes
