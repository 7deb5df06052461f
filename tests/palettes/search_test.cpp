// The stemmer of the group search, and the full lower case and White_Space trim it and the word
// commands rely on.
#include <gtest/gtest.h>

#include <string>

#include "palettes/search.hpp"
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
