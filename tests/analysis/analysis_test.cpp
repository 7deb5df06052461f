// The analyses' own rules where the command cases cannot reach them cheaply: rounding halves away
// from zero, cuts by characters, the syllable rule's cases and the dictionary's telling rows, the
// tokenizer of the word analyses, passages of a text that holds malformed bytes, and the pieces of
// similar phrasing.
#include "analysis/analysis.hpp"

#include "text_utils/utf8.hpp"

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

TEST(Analysis, TokenizesWithApostrophes) {
    struct Expected {
        const char* text;
        const char* lower;
        std::uint64_t position;
        std::uint64_t length;
    };
    // Apostrophes of both kinds inside and at the ends of tokens, a lone one a token of its own; the
    // lower case is the full mapping (U+0130 becomes two characters); positions from the base, in
    // characters.
    const std::u32string chars = text_utils::to_chars("Don\u2019t 'tis ' \u00c9LISE\u2019 \u0130Z, 1984\u2014x");
    const std::vector<Token> tokens = tokenize_with_positions(chars, 100);
    const std::vector<Expected> expected = {{"Don\u2019t", "don\u2019t", 100, 5},
                                            {"'tis", "'tis", 106, 4},
                                            {"'", "'", 111, 1},
                                            {"\u00c9LISE\u2019", "\u00e9lise\u2019", 113, 6},
                                            {"\u0130Z", "i\u0307z", 120, 2},
                                            {"1984", "1984", 124, 4},
                                            {"x", "x", 129, 1}};
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].text, expected[i].text) << i;
        EXPECT_EQ(tokens[i].lower, expected[i].lower) << i;
        EXPECT_EQ(tokens[i].position, expected[i].position) << i;
        EXPECT_EQ(tokens[i].length, expected[i].length) << i;
    }
}

TEST(Analysis, CutsPassagesOfMalformedText) {
    // A stray byte reads as one U+FFFD and comes out as one, so the passage stays well-formed.
    const IndexedText text(std::string_view("ab \xff cd ef", 10));
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.slice(3, 6), "\xef\xbf\xbd c");
    EXPECT_EQ(context_snippet(text, 5, 7, 3), "\xef\xbf\xbd cd ef");
    const IndexedText plain("\u00e9t\u00e9 et hiver");
    EXPECT_EQ(plain.slice(0, 3), "\u00e9t\u00e9");
    EXPECT_EQ(plain.slice(7, 99), "hiver");
}

TEST(Analysis, ComparesSentences) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(normalize_sentence("Don\u2019t DON'T re-read 1984\u2014\u00c9t\u00e9!"),
              (Words{"don", "t", "don't", "re", "read", "1984", "\u00e9t\u00e9"}));
    EXPECT_EQ(jaccard_similarity({}, {"a"}), 0.0);
    EXPECT_EQ(jaccard_similarity({"a", "a", "b"}, {"b", "c"}), 1.0 / 3.0);
    EXPECT_EQ(order_similarity({"a", "b", "c", "d"}, {"b", "d", "a"}), 2.0 * 2 / 7);
    // Reversed lists: at 200 words the subsequence (1), above 200 the set overlap (all shared).
    for (std::size_t n : {200u, 201u}) {
        Words a;
        for (std::size_t i = 0; i < n; ++i) a.push_back("w" + std::to_string(i));
        const Words b(a.rbegin(), a.rend());
        EXPECT_EQ(order_similarity(a, b), n == 200 ? 2.0 / 400 : 1.0) << n;
    }
    // A chain 0 → 1 → 2 → 3: the root found, and every node on the way re-pointed at it.
    std::vector<std::size_t> parents = {1, 2, 3, 3, 4};
    EXPECT_EQ(find(parents, 0), 3u);
    EXPECT_EQ(parents, (std::vector<std::size_t>{3, 3, 3, 3, 4}));
    EXPECT_EQ(find(parents, 4), 4u);
}

}  // namespace
}  // namespace tlw::analysis
