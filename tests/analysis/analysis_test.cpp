// The analyses' own rules where the command cases cannot reach them cheaply: rounding halves away
// from zero, cuts by characters, the syllable rule's cases and the dictionary's telling rows.
#include "analysis/analysis.hpp"

#include <gtest/gtest.h>

namespace tlw::analysis {
namespace {

TEST(Analysis, RoundsHalvesAwayFromZero) {
    struct Case {
        double x;
        int decimals;
        double rounded;
    };
    for (const Case& c : {Case{-1.25, 1, -1.3}, Case{1.25, 1, 1.3}, Case{72.5, 0, 73.0}, Case{-12.5, 0, -13.0},
                          Case{33.33333, 1, 33.3}, Case{1.005, 2, 1.0}, Case{-0.04, 1, -0.0}}) {
        EXPECT_EQ(round_to(c.x, c.decimals), c.rounded) << c.x;
    }
}

TEST(Analysis, CutsByCharacters) {
    EXPECT_EQ(first_chars("éé", 1), "é");
    EXPECT_EQ(first_chars("abc", 5), "abc");
    EXPECT_EQ(first_chars("", 3), "");
}

TEST(Analysis, CountsSyllables) {
    struct Case {
        const char* word;
        std::uint64_t count;
    };
    // Dictionary rows (found lower-cased, and with edge apostrophes and digits trimmed), then the rule.
    for (const Case& c :
         {Case{"male", 1}, Case{"whole", 1}, Case{"clothes", 1}, Case{"every", 2}, Case{"Business", 2},
          Case{"being", 2}, Case{"quiet", 2}, Case{"science", 2}, Case{"create", 2}, Case{"studied", 2},
          Case{"lion", 2}, Case{"cafe", 2}, Case{"created", 3}, Case{"idea", 3}, Case{"area", 3}, Case{"video", 3},
          Case{"radio", 3}, Case{"coagulation", 5}, Case{"epidemiological", 8}, Case{"the", 1}, Case{"table", 2},
          Case{"people", 2}, Case{"family", 3}, Case{"gardening", 3}, Case{"incredibly", 4}, Case{"carcinogenicity", 7},
          Case{"internationalization", 8}, Case{"'people'", 2}, Case{"PEOPLE", 2},
          // Outside the dictionary: a final e after a consonant other than l is silent
          // from two groups on, a final le is not; a final ed after t or d is a
          // syllable; y is a vowel; no vowel counts 1; digits alone count 1.
          Case{"blorbe", 1}, Case{"zarbe", 1}, Case{"zarble", 2}, Case{"zarbye", 1}, Case{"zarbted", 2},
          Case{"zarbked", 1}, Case{"xyz", 1}, Case{"zzz", 1}, Case{"1815", 1}, Case{"zébra", 1}, Case{"", 1}}) {
        EXPECT_EQ(count_syllables(c.word), c.count) << c.word;
    }
    EXPECT_EQ(syllable_dictionary_size(), 7596u);
}

}  // namespace
}  // namespace tlw::analysis
