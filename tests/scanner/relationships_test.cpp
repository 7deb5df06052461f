// Relationship hits: the window bounds of both search types, pairing and overlap, the pieces.
#include "scanner/relationships.hpp"

#include <gtest/gtest.h>

#include "text_utils/utf8.hpp"

namespace tlw::scanner {
namespace {

// `n` characters of "ab ab ...": white space at offsets 2, 5, 8, ...
std::u32string words(std::size_t n) {
    std::u32string s;
    while (s.size() < n) s += U"ab ";
    s.resize(n);
    return s;
}

std::vector<RelationshipResult> hits(const std::u32string& text, std::vector<Mention> a, std::vector<Mention> b,
                                     const char* type, std::uint64_t distance) {
    std::vector<RelationshipResult> out;
    relationship_hits(1, "One", text, a, b, type, distance, out);
    return out;
}

TEST(RelationshipHits, NearSplitsALongGapAtTheLastWhiteSpaceOfTheWindow) {
    const std::u32string text = words(400);
    // Earlier mention [46, 50), later [300, 304): lead_in ends at the last white space among 50..149.
    const auto found = hits(text, {{0, 46, 50}}, {{0, 300, 304}}, "near", 250);
    ASSERT_EQ(found.size(), 1u);
    const RelationshipResult& r = found[0];
    EXPECT_EQ(r.distance, 250u);
    EXPECT_EQ(r.char_position, 46u);
    const std::size_t split = text_utils::to_chars(r.lead_in).size();  // lead_in starts at 0
    EXPECT_EQ(split, 149u) << "149 is the last white space before 150";
    EXPECT_EQ(text_utils::to_chars(r.middle).size(), 300 - split);
    EXPECT_EQ(r.lead_in + r.middle + r.lead_out.substr(0, 4), text_utils::to_utf8(text.substr(0, 304)));
    EXPECT_EQ(hits(text, {{0, 46, 50}}, {{0, 300, 304}}, "near", 249).size(), 0u);
}

TEST(RelationshipHits, WindowsReachTheirWidths) {
    // words(400): white space at 2, 5, 8, ... An A mention of two characters at `start`, a B mention
    // two characters after it. "near" (W 100): lead_in runs from the window start to B's start.
    // "without" (W 150): the whole window, cut on the right at the last white space of the 150.
    struct Case {
        const char* type;
        std::size_t start;
        std::size_t lead_start, lead_end;
    };
    const std::u32string text = words(400);
    for (const Case& c : {Case{"near", 100, 0, 104}, Case{"near", 101, 3, 105}, Case{"without", 150, 0, 299},
                          Case{"without", 151, 3, 302}}) {
        const auto found = hits(text, {{0, c.start, c.start + 2}}, {{0, c.start + 4, c.start + 6}}, c.type,
                                std::string_view(c.type) == "near" ? 2 : 1);
        ASSERT_EQ(found.size(), 1u) << c.type << " " << c.start;
        EXPECT_EQ(found[0].lead_in, text_utils::to_utf8(text.substr(c.lead_start, c.lead_end - c.lead_start)))
            << c.type << " " << c.start;
    }
}

TEST(RelationshipHits, PairsEveryNearMentionAndNeverOverlaps) {
    const std::u32string text = U"Bob and Anna and Bob";
    const std::vector<Mention> anna = {{0, 8, 12}};
    const std::vector<Mention> bob = {{0, 0, 3}, {0, 17, 20}};
    const auto near = hits(text, anna, bob, "near", 5);
    ASSERT_EQ(near.size(), 2u) << "one A mention between two B mentions";
    EXPECT_EQ(near[0].char_position, 0u);
    EXPECT_EQ(near[0].entity_a_match, "Anna");
    EXPECT_EQ(near[1].char_position, 8u);

    // An A mention inside a B mention: no "near" pair, and distance 0 for "without".
    const std::vector<Mention> inner = {{0, 0, 3}};
    const std::vector<Mention> outer = {{0, 0, 8}};
    EXPECT_EQ(hits(text, inner, outer, "near", 100).size(), 0u);
    EXPECT_EQ(hits(text, inner, outer, "without", 0).size(), 0u);
    EXPECT_EQ(hits(text, anna, {}, "without", 0).size(), 1u) << "no B mention: every A mention is a hit";
}

TEST(RelationshipHits, SortKeepsTheOrderFoundAmongEqualDistances) {
    std::vector<RelationshipResult> found(3);
    found[0].distance = 7;
    found[0].char_position = 1;
    found[1].distance = 2;
    found[2].distance = 7;
    found[2].char_position = 2;
    sort_by_distance(found);
    EXPECT_EQ(found[0].distance, 2u);
    EXPECT_EQ(found[1].char_position, 1u);
    EXPECT_EQ(found[2].char_position, 2u);
}

}  // namespace
}  // namespace tlw::scanner
