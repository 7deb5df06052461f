// The search pattern: fuzzy words, how each mode reads the query, the word boundaries that whole
// word and tags add, and case.
#include "scanner/text_search.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/expect_error.hpp"
#include "text_utils/utf8.hpp"
#include "wordlists/wordlists.hpp"

namespace tlw::scanner {
namespace {

TEST(FuzzyPattern, VariantsOfEachCharacter) {
    EXPECT_EQ(fuzzy_pattern("cat"), "(?:cat|.at|at|c.at|c.t|ct|ca.t|ca.|ca|cat.)");
    EXPECT_EQ(fuzzy_pattern("ab"), "ab");
    EXPECT_EQ(fuzzy_pattern("a."), "a\\.");
    EXPECT_EQ(fuzzy_pattern("é.ü"), "(?:é\\.ü|.\\.ü|\\.ü|é.\\.ü|é.ü|éü|é\\..ü|é\\..|é\\.|é\\.ü.)");
    // Equal neighbours give equal deletions; both stay.
    EXPECT_EQ(fuzzy_pattern("off"), "(?:off|.ff|ff|o.ff|o.f|of|of.f|of.|of|off.)");
}

// The texts of every match of the query in `text`.
std::vector<std::string> found(std::string_view query, std::string_view flags, std::string_view text) {
    const auto has = [&](char f) { return flags.find(f) != std::string_view::npos; };
    auto regex = build_search_regex(query, has('c'), has('w'), has('r'), has('f'));
    const std::u32string chars = text_utils::to_chars(text);
    std::vector<std::string> out;
    for (const CharSpan& m : search_matches(regex, text)) {
        out.push_back(text_utils::to_utf8(std::u32string_view(chars).substr(m.start, m.end - m.start)));
    }
    return out;
}

TEST(BuildSearchRegex, ModesFlagsAndTags) {
    struct Case {
        const char* what;
        std::string query, flags, text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"plain text is literal, ignoring case", "(a+b)", "", "(A+B) aab", {"(A+B)"}},
        {"case sensitive", "Anna", "c", "anna Anna", {"Anna"}},
        {"whole word", "anna", "w", "Annabel anna's", {"anna"}},
        {"whole word around punctuation needs a word beside it", "-", "w", "a-b - c", {"-"}},
        {"whole word holds for every alternative of an expression",
         "walk|run",
         "wr",
         "walked run rerun walk",
         {"run", "walk"}},
        {"fuzzy words are split at any white space and joined by white space",
         " grey\u00a0cat ",
         "f",
         "gray\tcat, grey  hat",
         {"gray\tcat", "grey  hat"}},
        {"fuzzy words are matched inside longer words", "walk", "f", "sidewalks", {"walk"}},
        {"fuzzy and whole word", "walk", "fw", "sidewalks talk", {"talk"}},
        {"tags: whole words only", "{adj}", "", "bigger big BIG", {"big", "BIG"}},
        {"tags with case sensitive: the lists are lower case", "{adj}", "c", "Big big", {"big"}},
        {"tags make the rest of the query pattern text",
         "she {verb}.",
         "",
         "she walked away. She ran off. she ran.",
         {"she walked ", "She ran "}},
        {"unknown braces stay literal text", "{noun}", "", "a {noun} b", {"{noun}"}},
        {"a query of spaces is searched", "  ", "", "a  b   c", {"  ", "  "}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.query, c.flags, c.text), c.expected) << c.what;
}

// The search expands tags grouped by first letter; the matches must be those of the listed expansion,
// also where the rest of the query lets more than one word form lead to a match.
TEST(BuildSearchRegex, GroupedTagsMatchAsListed) {
    const std::string text =
        "She walks! she walked. SHE WALKING, ſhe ran off; Kelvin \u212aicked the cat. big bigger "
        "quickly, softly said she. she opened the door and laid it; sat.sitting";
    for (const char* query : {"{verb}.", "she {verb}.?", "{adj}{adv}", "{adv}|{verb} the", "{verb}(ing|ed)?"}) {
        for (bool caseless : {true, false}) {
            const std::string b(kWordBoundary);
            auto listed = Regex::compile(b + "(?:" + wordlists::expand_pos_tags(query) + ")" + b, caseless);
            auto grouped = Regex::compile(b + "(?:" + wordlists::expand_pos_tags_grouped(query) + ")" + b, caseless);
            EXPECT_EQ(grouped.find_all(text), listed.find_all(text)) << query;
        }
    }
}

TEST(BuildSearchRegex, InvalidPatterns) {
    EXPECT_ERROR_TEXT(build_search_regex("(", false, false, true, false),
                      "Invalid search pattern: missing closing parenthesis");
    // With tags the query is pattern text, so a stray bracket fails without the regex option too.
    EXPECT_ERROR_TEXT(build_search_regex("{adj} (", false, false, false, false),
                      "Invalid search pattern: missing closing parenthesis");
    // A fuzzy word so long that its pattern could never compile (a tag's expansion in fuzzy mode)
    // is refused before its pattern is written out.
    EXPECT_ERROR_TEXT(build_search_regex("{adj}", false, false, false, true),
                      "Invalid search pattern: regular expression is too large");
    EXPECT_ERROR_TEXT(build_search_regex("{verb}", false, false, false, true),
                      "Invalid search pattern: regular expression is too large");
    auto runaway = build_search_regex("(a+)+$", false, false, true, false);
    EXPECT_ERROR_TEXT(search_matches(runaway, std::string(40, 'a') + "!"),
                      "Invalid search pattern: match limit exceeded");
}

// A pattern that matches at every character: the answer stops at the most snippets a search gives,
// in the first chapter and in every later one, while every match is still counted.
TEST(TextSearch, SnippetsAreCappedAndEveryMatchCounted) {
    const std::string text(12'000, 'a');
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        auto regex = build_search_regex("x*", false, false, true, false);
        TextSearchResponse out;
        add_chapter_results(out, 1, "One", text, regex, merge);
        add_chapter_results(out, 2, "Two", "b", regex, merge);
        EXPECT_EQ(out.total_matches, 12'003u);
        if (!merge) {
            ASSERT_EQ(out.results.size(), kMaxResults);
            EXPECT_EQ(out.results.back().char_position, kMaxResults - 1);
        } else {
            ASSERT_EQ(out.results.size(), 2u);
        }
        EXPECT_EQ(out.results.front().match_count, 12'001u);
        EXPECT_EQ(out.results.back().match_count, merge ? 2u : 12'001u);
    }
}

// Each match call reads the search's clock; once the deadline has passed the search fails as an
// invalid pattern does, in the text search and in the dialogue search alike. The clock here moves
// one second at each reading.
TEST(TextSearch, DeadlineEndsTheSearch) {
    const auto start = std::chrono::steady_clock::now();
    const auto ticking = [start] { return [start, n = 0]() mutable { return start + std::chrono::seconds(++n); }; };
    const std::string error = "Invalid search pattern: " + std::string(kTooLongText);

    auto regex = build_search_regex("a", false, false, false, false);
    regex.set_deadline(start + std::chrono::seconds(4), ticking());
    TextSearchResponse out;
    add_chapter_results(out, 1, "One", "a a", regex, true);
    EXPECT_EQ(out.total_matches, 2u);
    EXPECT_ERROR_TEXT(add_chapter_results(out, 2, "Two", "a a a a", regex, true), error);

    std::vector<DialogueResult> said;
    regex.set_deadline(start + std::chrono::seconds(4), ticking());
    add_dialogue_results(said, 1, "One", "He said \u201cI am a\u201d and \u201ca b\u201d.", regex);
    EXPECT_EQ(said.size(), 2u);
    EXPECT_ERROR_TEXT(add_dialogue_results(said, 1, "One", "He said \u201cI am a\u201d and \u201ca b\u201d.", regex),
                      error);
}

}  // namespace
}  // namespace tlw::scanner
