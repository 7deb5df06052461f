// The scanner's parts: the whole-word test, the terms built from entities, the mentions with
// offsets in the given text whatever lowering does to its length, the matches with their contexts,
// the chapter's plain text, and the diagnostic slice.
#include "scanner/scanner.hpp"

#include <gtest/gtest.h>

#include "../ydoc/fixtures.hpp"
#include "support/expect_error.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::scanner {
namespace {

// Type and colour are fixed because the tests vary only the id, the name, the aliases and the
// visibility.
db::Entity entity(std::int64_t id, std::string name, std::vector<std::string> aliases = {}, bool visible = true) {
    db::Entity e;
    e.id = id;
    e.name = std::move(name);
    e.entity_type = "character";
    e.color = "#123456";
    e.visible = visible;
    e.aliases = std::move(aliases);
    return e;
}

// Each text is both the entity name and the term, and ids count up from 1 in list order.
std::vector<SearchTerm> terms_of(const std::vector<std::string>& texts) {
    std::vector<SearchTerm> out;
    std::int64_t id = 0;
    for (const auto& t : texts) out.push_back(SearchTerm{t, "character", "#123456", t, ++id});
    return out;
}

// "matched_text@start-end" for each match, in order.
std::vector<std::string> found(std::string_view text, const std::vector<std::string>& terms) {
    // The matched text comes from the scanned text, so it keeps that text's letter case, while the
    // numbers are character offsets with the end exclusive.
    std::vector<std::string> out;
    for (const Match& m : scan_plain(text, terms_of(terms))) {
        out.push_back(m.matched_text + "@" + std::to_string(m.start) + "-" + std::to_string(m.end));
    }
    return out;
}

TEST(Scanner, WholeWordTest) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // One plural or possessive ending, s or 's in either case and with either apostrophe, may
    // follow a mention and stays outside its span; the character after that ending must not join.
    // So "Annas" gives [0, 4), while "Annass" gives nothing. Unlike the boundary used by the regex
    // searches, an underscore or a combining mark does not join here.
    const std::vector<Case> cases = {
        {"Anna's", {"Anna@0-4"}},
        {"ANNA'S", {"ANNA@0-4"}},
        {"Anna\u2019s", {"Anna@0-4"}},
        {"Annas", {"Anna@0-4"}},
        {"AnnaS.", {"Anna@0-4"}},
        {"(Anna)", {"Anna@1-5"}},
        {"\u2014Anna", {"Anna@1-5"}},
        {"\u2019Anna\u2019", {"Anna@1-5"}},
        {"Anna_x", {"Anna@0-4"}},
        {"Annabel", {}},
        {"Joanna", {}},
        {"Annass", {}},
        {"Anna'sx", {}},
        {"Anna's2", {}},
        {"Anna'", {}},
        {"d'Anna", {}},
        {"2Anna", {}},
        {"Anna\u00b2", {}},            // superscript two is numeric (No)
        {"\u00e9Anna", {}},            // a letter beyond ASCII
        {"Anna\u0301", {"Anna@0-4"}},  // a combining acute is not Alphabetic: it does not join
        {"Anna\u02bcs", {}},           // the modifier apostrophe is a letter
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.text, {"Anna"}), c.expected) << c.text;
}

TEST(Scanner, LongestTermWithoutRetry) {
    EXPECT_EQ(found("Mary Ann left", {"Mary", "Mary Ann"}), (std::vector<std::string>{"Mary Ann@0-8"}));
    // "Mary Ann" is the longest match at 0 and fails because "ette" follows. The shorter "Mary"
    // would pass the whole-word test there but is not tried.
    EXPECT_EQ(found("Mary Annette", {"Mary", "Mary Ann"}), std::vector<std::string>{});
    // Dropping "Jon Snow" at 0 does not end the scan: it goes on behind the dropped match and
    // finds the "Jon" at 16.
    EXPECT_EQ(found("Jon Snowden and Jon", {"Jon", "Jon Snow"}), (std::vector<std::string>{"Jon@16-19"}));
    // The dropped longer mention is not searched inside either.
    EXPECT_EQ(found("Annabel", {"Anna", "Annabel Lee", "bel"}), std::vector<std::string>{});
}

// Matching works on lowered text, so offsets must be mapped back. In the first text the two U+0130
// lower to four characters, which would put the second "Anna" at 12 in the lowered text and at 15
// in UTF-8 bytes; its offset in the given text is 10.
TEST(Scanner, OffsetsCountCharactersOfTheGivenText) {
    // U+0130 lowers to two characters; an emoji is one character of four bytes.
    EXPECT_EQ(found("\u0130\u0130 Anna \U0001F600 Anna", {"Anna"}),
              (std::vector<std::string>{"Anna@3-7", "Anna@10-14"}));
    // A term that lowers to a longer run matches the text's own character.
    EXPECT_EQ(found("Go to \u0130zmir now, izmir too", {"\u0130zmir"}), (std::vector<std::string>{"\u0130zmir@6-11"}));
    // Final sigma: the term and the text lower alike in every letter case.
    EXPECT_EQ(
        found("\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3 and \u039f\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2",
              {"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3"}),
        (std::vector<std::string>{"\u039f\u0394\u03a5\u03a3\u03a3\u0395\u03a5\u03a3@0-8",
                                  "\u039f\u03b4\u03c5\u03c3\u03c3\u03b5\u03c5\u03c2@13-21"}));
}

TEST(Scanner, EmptyInputsAndEmptyTerms) {
    EXPECT_TRUE(scan_plain("", terms_of({"Anna"})).empty());
    EXPECT_TRUE(scan_plain("Anna", {}).empty());
    EXPECT_EQ(found("ab", {""}), std::vector<std::string>{});
    // An empty term does not stop the others from matching. The b inside "ab" is rejected by the
    // whole-word test, which leaves only the one at 3.
    EXPECT_EQ(found("ab b", {"", "b"}), (std::vector<std::string>{"b@3-4"}));
}

TEST(Scanner, MatchCarriesTheTermsEntityAndItsContext) {
    // The second term differs in case from both its entity name and the text, so the checks below
    // can tell which of them a match reports.
    std::vector<SearchTerm> terms = {{"Anna Karel", "character", "#aa0000", "Anna", 7},
                                     {"Harbour", "place", "#00aa00", "harbour", 9}};
    std::string text;
    // 80 pairs put "Anna" at 160 and "Harbour" at 172, far enough in for the contexts to be cut on
    // the left.
    for (int i = 0; i < 80; ++i) text += "x ";
    text += "Anna at the Harbour";
    auto pairs = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "x ";
        return s;
    };
    const auto matches = scan_plain(text, terms);
    ASSERT_EQ(matches.size(), 2u);
    // Comparing the dumped string fixes the order of the keys as well as their values. The context
    // starts at 12, which is 148 characters before the mention and the start of a word, and runs
    // to the end of the text.
    EXPECT_EQ(to_json(matches[0]).dump(),
              R"({"entity_id":7,"entity_name":"Anna Karel","entity_type":"character","color":"#aa0000",)"
              R"("matched_text":"Anna","start":160,"end":164,"context":")" +
                  pairs(74) + R"(Anna at the Harbour"})");
    EXPECT_EQ(matches[1].entity_id, 9);
    EXPECT_EQ(matches[1].matched_text, "Harbour");
    // The context is placed for each match separately: this one starts at 24, again 148 characters
    // before its mention.
    EXPECT_EQ(matches[1].context, pairs(68) + "Anna at the Harbour");
}

TEST(Scanner, BuildTerms) {
    // The name is kept with its spaces, while aliases are trimmed and dropped when nothing is
    // left, also when they hold only the ideographic space U+3000. Aliases that become equal by
    // trimming are both kept.
    const std::vector<db::Entity> entities = {
        entity(1, " Anna ", {"  Nan ", "", " \u3000 ", "Nan"}),
        entity(2, "Hidden", {"Ghost"}, false),
        entity(3, "Bob"),
    };
    auto listed = [](const std::vector<SearchTerm>& terms) {
        std::vector<std::string> out;
        for (const auto& t : terms) out.push_back(std::to_string(t.entity_id) + ":" + t.entity_name + ":" + t.term);
        return out;
    };
    EXPECT_EQ(listed(build_terms_filtered(entities, false)),
              (std::vector<std::string>{"1: Anna : Anna ", "1: Anna :Nan", "1: Anna :Nan", "2:Hidden:Hidden",
                                        "2:Hidden:Ghost", "3:Bob:Bob"}));
    // With true, an invisible entity loses its name and its aliases alike; the others keep their
    // order.
    EXPECT_EQ(listed(build_terms_filtered(entities, true)),
              (std::vector<std::string>{"1: Anna : Anna ", "1: Anna :Nan", "1: Anna :Nan", "3:Bob:Bob"}));
    const SearchTerm t = build_terms_filtered(entities, true).back();
    EXPECT_EQ(t.entity_type, "character");
    EXPECT_EQ(t.color, "#123456");
}

TEST(Scanner, ChapterPlainText) {
    db::Chapter chapter;
    chapter.id = 4;
    chapter.content = testing::fixture_bytes("three_paragraphs");
    EXPECT_EQ(chapter_plain_text(chapter), testing::fixture_expected("three_paragraphs")["text"]);
    db::TextCache cache;
    const auto first = chapter_plain_text(chapter, cache);
    EXPECT_EQ(first->text, chapter_plain_text(chapter));
    EXPECT_EQ(chapter_plain_text(chapter, cache), first);  // the same bytes are not decoded again
    EXPECT_EQ(cache.entries(), 1u);

    // The id stays 4 while the bytes change, so the cached overload must notice the new content:
    // an entry found by id alone would return the old paragraphs instead of the error.
    chapter.content = {0xff, 0xff, 0xff, 0xff};
    EXPECT_ERROR_TEXT(chapter_plain_text(chapter), "Failed to decode Y.Doc state: unexpected end of data");
    EXPECT_ERROR_TEXT(chapter_plain_text(chapter, cache), "Failed to decode Y.Doc state: unexpected end of data");
}

TEST(Scanner, QuotedLiteral) {
    struct Case {
        std::u32string chars;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {U"plain 'text' \u00e9 \U0001F600 \u4e2d", "\"plain 'text' \u00e9 \U0001F600 \u4e2d\""},
        {U"\"\\\t\r\n", R"("\"\\\t\r\n")"},
        {std::u32string(1, U'\0') + U"\x01\x1f\x7f", R"("\0\u{1}\u{1f}\u{7f}")"},
        {U"e\u0301 \u200b\u00a0\u2028\u2029\ue000\u0378\u3000",
         R"("e\u{301} \u{200b}\u{a0}\u{2028}\u{2029}\u{e000}\u{378}\u{3000}")"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted_literal(c.chars), c.expected) << c.expected;
}

TEST(Scanner, StrippedTextReport) {
    const std::u32string hundred(100, U'a');
    struct Case {
        std::uint64_t start, length;
        std::string expected_head;
        std::size_t slice;
    };
    // The slice runs from start - 30 to start + length, both held within 0 and 100. For 95 and 20
    // that is 65 to 115, cut to 100, so 35 characters. A start below 30 must give 0 rather than
    // wrap around, and the largest values must still give an empty slice at the end.
    const std::vector<Case> cases = {
        {10, 5, "total_chars=100 snippet[0-15]=", 15},
        {95, 20, "total_chars=100 snippet[65-100]=", 35},
        {130, 5, "total_chars=100 snippet[100-100]=", 0},
        {131, 5, "total_chars=100 snippet[100-100]=", 0},
        {UINT64_MAX, UINT64_MAX, "total_chars=100 snippet[100-100]=", 0},
        {40, 0, "total_chars=100 snippet[10-40]=", 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripped_text_report(hundred, c.start, c.length),
                  c.expected_head + "\"" + std::string(c.slice, 'a') + "\"")
            << c.start << " " << c.length;
    }
}

}  // namespace
}  // namespace tlw::scanner
