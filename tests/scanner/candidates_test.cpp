// Candidate detection: normalising, the known set, the word check, the runs and sentence openers,
// and the twenty-white-space passage.
#include "scanner/candidates.hpp"

#include <gtest/gtest.h>

#include "text_utils/utf8.hpp"

namespace tlw::scanner {
namespace {

TEST(NormalizeCandidate, ApostrophesAndAFinalPossessive) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Anna’s", "Anna"},     {"Anna's", "Anna"}, {"ANNA'S", "ANNA"}, {"Anna‘s", "Anna"},
        {"O’Neill", "O'Neill"}, {"'s", ""},         {"s", "s"},         {" Anna ", " Anna "},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_candidate(in), out) << in;
}

TEST(KnownSet, NamesAliasesIgnoredAndCommonWords) {
    db::Entity anna;
    anna.name = "Anna’s";
    anna.aliases = {" Nan "};
    const KnownSet known = build_known_set({anna}, {"ZORA"});
    const std::vector<std::pair<std::string, bool>> words = {
        {"Anna", false},   {"ANNA'S", false},  {"Anna’s", false},  {" Nan ", false}, {"Nan", true},
        {"Zora", false},   {"They’ll", false}, {"They'll", false}, {"May", false},   {"Mayhew", true},
        {"london", false}, {"I", false},       {"É", true},        {"e", false},     {"1984", false},
    };
    for (const auto& [word, unknown] : words) EXPECT_EQ(is_unknown_candidate(word, known), unknown) << word;
}

TEST(CommonCapitalizedWords, TheTableAsListed) {
    EXPECT_EQ(COMMON_CAPITALIZED_WORDS.front(), "I");
    EXPECT_EQ(COMMON_CAPITALIZED_WORDS.back(), "Up");
    EXPECT_EQ(std::count(COMMON_CAPITALIZED_WORDS.begin(), COMMON_CAPITALIZED_WORDS.end(), "May"), 2);
}

// The candidates of one chapter text, as "text@position" in scan order, with `minCount` 0.
std::vector<std::string> candidates(const std::u32string& text, const std::vector<Mention>& mentions = {}) {
    const KnownSet known = build_known_set({}, {});
    CandidateTally tally(known);
    tally.add_chapter(1, "One", text, mentions);
    std::vector<std::string> out;
    for (const EntityCandidate& c : tally.result(0)) {
        for (const CandidateLocation& l : c.locations) out.push_back(c.text + "@" + std::to_string(l.char_position));
    }
    return out;
}

TEST(CandidateTally, RunsAndSentenceOpeners) {
    using List = std::vector<std::string>;
    const std::vector<std::pair<std::u32string, List>> cases = {
        {U"Mary went home.", {}},
        {U"Mary Ann went home.", {"Ann@0"}},
        {U"“Mary Ann” said", {"Ann@1"}},
        {U"she met Mary Ann today", {"Mary Ann@8"}},
        {U"so; Mary Ann", {"Mary Ann@4"}},
        {U"met Anna’s and Anna's and Anna‘s", {"Anna@4", "Anna@15", "Anna@26"}},
        {U"and ANNA'S", {"ANNA@4"}},
        {U"met Rosa\u00a0Lane", {"Rosa@4", "Lane@9"}},
        {U"met Rosa\nLane", {"Rosa@4", "Lane@9"}},
        {U"I and A and OK", {}},
        {U"x Élodie", {"Élodie@2"}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(candidates(text), expected) << text_utils::to_utf8(text);
}

TEST(CandidateTally, AMentionBlocksTheRunsSpan) {
    // "met Harry Potter": the run starts at the mention of Harry; "met Jo Potter": the span of "Jo
    // Potter" (4..13) reaches a mention at 12.
    EXPECT_EQ(candidates(U"met Harry Potter", {{0, 4, 9}}), std::vector<std::string>{});
    EXPECT_EQ(candidates(U"met Jo Potter", {{0, 12, 13}}), std::vector<std::string>{});
    EXPECT_EQ(candidates(U"met Jo Potter", {{0, 13, 13}}), std::vector<std::string>{"Jo Potter@4"});
}

TEST(CandidateContext, TwentyWhiteSpacesEachSide) {
    std::u32string before;
    for (int i = 0; i < 25; ++i) before += U"w ";
    const std::u32string text = before + U"Zora" + before;  // Zora at 50
    // White space at 1, 3, ..., 49 and 55, 57, ...: the 20th before Zora is at 11, after it at 93.
    EXPECT_EQ(candidate_context(text, 50, 54), text_utils::to_utf8(text.substr(12, 94 - 12)));
    EXPECT_EQ(candidate_context(U" a b Zora", 5, 9), " a b Zora");
    // The twentieth white space is the text's first character: from 0, not 1.
    std::u32string exact = U" ";
    for (int i = 0; i < 19; ++i) exact += U"w ";
    EXPECT_EQ(candidate_context(exact + U"Zora", exact.size(), exact.size() + 4), text_utils::to_utf8(exact + U"Zora"));
    EXPECT_EQ(candidate_context(U"Zora\n\nsaid", 0, 4), "Zora\n\nsaid") << "the text's end comes first";
}

}  // namespace
}  // namespace tlw::scanner
