// The engine wrapper: what the searches rely on of the dialect (folding, line ends, the ends of the
// text, leftmost-first), the iteration with its empty-match rule, character positions, our word
// boundary beside the engine's own, escaping, and the failures (malformed pattern, limits).
#include "scanner/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expect_error.hpp"

namespace tlw::scanner {
namespace {

// Compiles the pattern afresh for each call and returns every match as a half-open span of
// character offsets. Matching is case sensitive unless the caller passes true.
std::vector<CharSpan> all(std::string_view pattern, std::string_view text, bool caseless = false) {
    return Regex::compile(pattern, caseless).find_all(text);
}

TEST(Regex, DialectAndIteration) {
    // A std::string, so that the rows below can join it to literals with +.
    const std::string b(kWordBoundary);
    struct Case {
        const char* what;
        std::string pattern;
        bool caseless;
        std::string text;
        std::vector<CharSpan> expected;
    };
    // The first row traced: x? matches nothing at 0, then takes the x at [1, 2). The empty match
    // possible at 2 is dropped because a match has just ended there, and the last one falls at the
    // end of the text, 3.
    const std::vector<Case> cases = {
        {"empty matches, none where a match ended", "x?", false, "axb", {{0, 0}, {1, 2}, {3, 3}}},
        {"an empty pattern matches between every character", "", false, "é😀", {{0, 0}, {1, 1}, {2, 2}}},
        {"leftmost-first alternation", "a|ab", false, "ab", {{0, 1}}},
        {"simple folding: ß is not SS", "ß", true, "SS ss ẞ ß", {{6, 7}, {8, 9}}},
        {"folding beyond ASCII", "émile", true, "ÉMILE", {{0, 5}}},
        {"case sensitive", "Dog", false, "dog Dog", {{4, 7}}},
        {"dot is anything but a line feed", "a.b", false, "a\nb a\rb", {{4, 7}}},
        {"$ only at the very end, not before a final line feed", "b$", false, "b\n", {}},
        {"^ only at the start", "^b", false, "a\nb", {}},
        {"\\s knows Unicode white space", "a\\s+b", false, "a\u00a0\u2003b", {{0, 4}}},
        {"positions count characters", "dog", false, "😀 é dog", {{4, 7}}},
        {"our boundary: marks are word characters", b + "cafe\u0301" + b, false, "un cafe\u0301 noir", {{3, 8}}},
        {"the engine's own \\b does not count marks", "\\bcafe\u0301\\b", false, "un cafe\u0301 noir", {}},
        {"our boundary: joiners, digits and connectors join words",
         b + "a" + b,
         false,
         "a\u200db a1 a‿ a_ a",
         {{13, 14}}},
        {"our boundary alone: every place between a word and not", b, false, "ab, c", {{0, 0}, {2, 2}, {4, 4}, {5, 5}}},
        {"our boundary before a non-word character needs a word before it", b + "\\(" + b, false, "(a x(b", {{4, 5}}},
    };
    for (const Case& c : cases) EXPECT_EQ(all(c.pattern, c.text, c.caseless), c.expected) << c.what;
}

TEST(Regex, FirstMatch) {
    auto regex = Regex::compile("go+", false);
    // The quantifier is greedy, so the span covers both o's of "goo", and the later "go" is not
    // reported.
    EXPECT_EQ(regex.find_first("I will goo, go"), (CharSpan{7, 10}));
    EXPECT_EQ(regex.find_first("stay"), std::nullopt);
}

TEST(Regex, EscapedTextMatchesOnlyItself) {
    const std::string text = "a.b*c+(d)[e]{f}|g^h$i\\j?k#l m/n-o\tp";
    // The x on either side shows that the span covers the escaped text and nothing more. The text
    // is ASCII, so its byte size is also its length in characters.
    EXPECT_EQ(all(escape_regex(text), "x" + text + "x"), (std::vector<CharSpan>{{1, 1 + text.size()}}));
    // Unescaped, the dot would also match "axb" at 0.
    EXPECT_EQ(all(escape_regex("a.b"), "axb a.b"), (std::vector<CharSpan>{{4, 7}}));
    // Quoting by wrapping the text in \Q and \E would end too early here, since the text holds an
    // \E of its own.
    EXPECT_EQ(all(escape_regex("\\Q(\\E"), "\\Q(\\E"), (std::vector<CharSpan>{{0, 5}}));
}

TEST(Regex, Failures) {
    EXPECT_ERROR_TEXT(Regex::compile("(", false), "missing closing parenthesis");
    EXPECT_ERROR_TEXT(Regex::compile("a{2,1}", false), "numbers out of order in {} quantifier");
    // This pattern compiles and can fail only while matching: the "!" keeps $ from holding, and
    // the nested repeats can split 40 a's in exponentially many ways.
    auto runaway = Regex::compile("(a+)+$", false);
    EXPECT_ERROR_TEXT(runaway.find_all(std::string(40, 'a') + "!"), "match limit exceeded");
    // The byte 0xff never occurs in UTF-8. The same regex object is used again after the failed
    // match above.
    EXPECT_ERROR_TEXT(runaway.find_all("a\xff"), "the text is not valid UTF-8");
}

}  // namespace
}  // namespace tlw::scanner
