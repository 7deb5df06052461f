// The built-in palette's table: the embedded one reads with the fixed structure, and tables that do
// not fit the layout are refused with the line that breaks it.
#include <gtest/gtest.h>

#include <string>

#include "palettes/starter.hpp"
#include "support/expect_error.hpp"

namespace tlw::palettes {
namespace {

// Pins the built-in palette from both ends: the embedded table through starter_palette(), and
// small handwritten tables through parse_starter_table(). The records are order-dependent, since a
// section or phrase belongs to the group opened above it, so the handwritten tables vary the order
// as well as the fields. Accepted tables are checked by the structure they yield, refused ones by
// their exact error text.
TEST(StarterTable, TheEmbeddedTableHasTheFixedStructure) {
    const StarterPalette& p = starter_palette();
    EXPECT_EQ(p.name, "Zud Edodov'o Zivirir");
    EXPECT_EQ(p.description,
              "A comprehensive reference for emotion beats, sensory details, movement, setting, and dialogue");
    // Stops the test on a wrong count, because the fixed indexes below, up to 95, would read past
    // the end of a shorter list.
    ASSERT_EQ(p.groups.size(), 96u);
    for (std::size_t i = 0; i < p.groups.size(); ++i) {
        const auto& g = p.groups[i];
        SCOPED_TRACE(g.name);
        // Sectioned groups fill indexes 0 to 65 and the 30 unsectioned ones 66 to 95, with no
        // mixing.
        EXPECT_EQ(g.sectioned, i < 66);
        if (g.sectioned) {
            ASSERT_EQ(g.sections.size(), 4u);
            for (int s = 0; s < 4; ++s) EXPECT_EQ(g.sections[s].name, kEmotionSections[s]);
            // A sectioned group keeps its phrases inside its sections, so its own list stays
            // empty.
            EXPECT_TRUE(g.phrases.empty());
        } else {
            EXPECT_FALSE(g.description.has_value());
            EXPECT_TRUE(g.sections.empty());
        }
    }
    // The names on both sides of the 65/66 boundary and at both ends catch a group that was moved,
    // which the count alone would miss.
    EXPECT_EQ(p.groups[0].name, "Anger");
    EXPECT_EQ(p.groups[65].name, "Alienation");
    EXPECT_EQ(p.groups[66].name, "Sight, Light & Color");
    EXPECT_EQ(p.groups[95].name, "Internal Monologue & Thought Voice");
    EXPECT_EQ(p.groups[64].description,
              "The specific pain of trust violated by someone who was supposed to be safe, a wound that rewrites the "
              "past as it opens");
    EXPECT_EQ(p.groups[62].sections[3].phrases.at(0),
              "waving a hand dismissively, 'oh, it's a long story', when asked where home is");
    EXPECT_EQ(p.groups[66].phrases.at(2), "a cold, thin dawn light the color of skim milk");
}

TEST(StarterTable, ReadsAWellFormedTable) {
    // Includes a comment line, a blank line and sections without phrases, and ends without a
    // newline, so the last record must still be read.
    const std::string text =
        "# comment\n\npalette\tP\tD\nemotion\tE\t\nsection\tPhysical Signals\nphrase\tone\nphrase\ttwo\n"
        "section\tInternal Sensations\nsection\tMental Responses\nsection\tSuppression Cues\nphrase\tthree\n"
        "group\tG\nphrase\tfour\ngroup\tEmpty";
    StarterPalette p = parse_starter_table(text);
    ASSERT_EQ(p.groups.size(), 3u);
    EXPECT_FALSE(p.groups[0].description.has_value());  // an empty description is absent
    EXPECT_EQ(p.groups[0].sections[0].phrases, (std::vector<std::string>{"one", "two"}));
    // "three" follows the fourth section record, so it lands at index 3; the two sections between
    // stay without phrases.
    EXPECT_EQ(p.groups[0].sections[3].phrases, (std::vector<std::string>{"three"}));
    EXPECT_EQ(p.groups[1].phrases, (std::vector<std::string>{"four"}));
    EXPECT_TRUE(p.groups[2].phrases.empty());
}

TEST(StarterTable, RefusesTablesThatDoNotFit) {
    const std::string four =
        "section\tPhysical Signals\nsection\tInternal Sensations\nsection\tMental Responses\n"
        "section\tSuppression Cues\n";
    struct Row {
        std::string text;
        const char* error;
    };
    const Row rows[] = {
        {"emotion\tE\tD\n", "starter palette table, line 1: the palette record comes first"},
        {"palette\tP\n", "starter palette table, line 1: palette takes 2 field(s)"},
        {"palette\tP\tD\npalette\tP\tD\n", "starter palette table, line 2: a second palette record"},
        {"palette\tP\tD\nwords\tx\n", "starter palette table, line 2: unknown record kind 'words'"},
        {"palette\tP\tD\nphrase\tx\n", "starter palette table, line 2: a phrase outside a group"},
        {"palette\tP\tD\nemotion\tE\tD\nphrase\tx\n",
         "starter palette table, line 3: a phrase before the group's first section"},
        {"palette\tP\tD\nemotion\tE\tD\nsection\tInternal Sensations\n",
         "starter palette table, line 3: sections of an emotion group are the four fixed ones in order"},
        {"palette\tP\tD\nemotion\tE\tD\n" + four + "section\tMore\n",
         "starter palette table, line 7: sections of an emotion group are the four fixed ones in order"},
        {"palette\tP\tD\nemotion\tE\tD\nsection\tPhysical Signals\ngroup\tG\n",
         "starter palette table, line 4: the emotion group above lacks sections"},
        {"palette\tP\tD\nemotion\tE\tD\n", "starter palette table: the last emotion group lacks sections"},
        {"palette\tP\tD\ngroup\tG\nemotion\tE\tD\n",
         "starter palette table, line 3: emotion groups come before the unsectioned groups"},
        {"palette\tP\tD\ngroup\tG\nsection\tPhysical Signals\n",
         "starter palette table, line 3: a section outside an emotion group"},
        {"palette\tP\tD\ngroup\tG\nphrase\t\n", "starter palette table, line 3: empty field in phrase"},
        {"palette\tP\tD\ngroup\tG\xff\n", "starter palette table: not UTF-8"},
        {"", "starter palette table: no palette record"},
    };
    for (const auto& row : rows) {
        // Names the failing row by its table text, since all rows share one assertion.
        SCOPED_TRACE(row.text);
        EXPECT_ERROR_TEXT(parse_starter_table(row.text), row.error);
    }
}

}  // namespace
}  // namespace tlw::palettes
