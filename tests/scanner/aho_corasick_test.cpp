// The leftmost-longest matcher against the obvious version (every start in turn, the longest
// pattern there, the first in the list on ties) over random pattern sets and texts, and the cases
// that show its rules; each with the full transition table and with child lists.
#include "scanner/aho_corasick.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tlw::scanner {
namespace {

std::vector<PatternMatch> obvious(const std::vector<std::u32string>& patterns, std::u32string_view text) {
    std::vector<PatternMatch> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::optional<PatternMatch> best;
        for (std::size_t p = 0; p < patterns.size(); ++p) {
            const auto& pat = patterns[p];
            if (pat.empty() || text.substr(at).substr(0, pat.size()) != pat) continue;
            if (!best || pat.size() > best->end - best->start) best = PatternMatch{p, at, at + pat.size()};
        }
        if (best) {
            out.push_back(*best);
            at = best->end;
        } else {
            ++at;
        }
    }
    return out;
}

TEST(LeftmostLongest, AgreesWithTheObviousVersionOnRandomInput) {
    std::mt19937 rng(20261216);
    // A small alphabet makes overlaps, shared prefixes and repeats common; the far characters take
    // the matcher's other symbol table.
    const std::u32string alphabet = U"aab\u00e9\u3042\U0001F600 ";
    auto random_run = [&](std::size_t max_len) {
        std::u32string s(rng() % (max_len + 1), U'a');
        for (auto& c : s) c = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::u32string> patterns(rng() % 12);
        for (auto& p : patterns) p = random_run(1 + rng() % 6);
        if (!patterns.empty() && rng() % 3 == 0) patterns.push_back(patterns[rng() % patterns.size()]);
        const std::u32string text = random_run(120);
        const auto expected = obvious(patterns, text);
        ASSERT_EQ(LeftmostLongestMatcher(patterns).find_all(text), expected) << "round " << round;
        ASSERT_EQ(LeftmostLongestMatcher(patterns, 0).find_all(text), expected) << "sparse, round " << round;
    }
}

TEST(LeftmostLongest, Rules) {
    struct Case {
        const char* what;
        std::vector<std::u32string> patterns;
        std::u32string text;
        std::vector<PatternMatch> expected;
    };
    const std::vector<Case> cases = {
        {"the earliest start wins over a longer later one", {U"bcde", U"ab"}, U"abcde", {{1, 0, 2}}},
        {"a suffix match waits for a longer one from an earlier start", {U"bc", U"abcd"}, U"abcd", {{1, 0, 4}}},
        {"... and is taken when the longer one fails", {U"bc", U"abcd"}, U"abcx", {{0, 1, 3}}},
        {"the longest of those starting together", {U"jon", U"jon snow"}, U"jon snowden", {{1, 0, 8}}},
        {"equal patterns go to the first in the list", {U"x", U"anna", U"anna"}, U"anna", {{1, 0, 4}}},
        {"no overlaps: scanning resumes at the end", {U"aa"}, U"aaaaa", {{0, 0, 2}, {0, 2, 4}}},
        {"empty patterns never match", {U"", U"b"}, U"ab", {{1, 1, 2}}},
        {"no patterns", {}, U"abc", {}},
        {"characters outside the patterns restart the scan", {U"ab"}, U"a\U0001F600ab", {{0, 2, 4}}},
        {"characters far beyond Latin",
         {U"\u4e2d\u6587", U"\U00020000"},
         U"x\u4e2d\u6587\U00020000",
         {{0, 1, 3}, {1, 3, 4}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeftmostLongestMatcher(c.patterns).find_all(c.text), c.expected) << c.what;
        EXPECT_EQ(LeftmostLongestMatcher(c.patterns, 0).find_all(c.text), c.expected) << c.what << " (sparse)";
    }
}

}  // namespace
}  // namespace tlw::scanner
