// Reference groups: the touching reaches, the passage of a group, the occurrence tally and anchors.
#include "scanner/references.hpp"

#include <gtest/gtest.h>

#include "text_utils/utf8.hpp"

namespace tlw::scanner {
namespace {

// "Anna", a gap of `gap` characters ("xy" words), "Anna", and a short tail.
std::u32string two_mentions(std::size_t gap) {
    std::u32string s = U"Anna ";
    while (s.size() < 4 + gap - 1) s += U"xy ";
    s.resize(4 + gap - 1);
    s.back() = U'z';
    return s + U" Anna ends";
}

TEST(GroupReferences, ReachesTouchUpToAGapOf300) {
    for (auto [gap, groups] : {std::pair<std::size_t, std::size_t>{300, 1}, {301, 2}}) {
        const std::u32string text = two_mentions(gap);
        const std::vector<Mention> mentions = {{0, 0, 4}, {0, 4 + gap, 8 + gap}};
        const auto refs = group_references(7, "One", text, mentions);
        ASSERT_EQ(refs.size(), groups) << "gap " << gap;
        if (groups == 1) {
            EXPECT_EQ(refs[0].context, text_utils::to_utf8(text)) << "the text is short enough to show whole";
            ASSERT_EQ(refs[0].highlights.size(), 2u);
            EXPECT_EQ(refs[0].highlights[1].offset, 4 + gap);
        }
    }
}

TEST(GroupReferences, OccurrenceCountsEarlierMentionsUnderTheFirstMentionsText) {
    // Groups: "Nan" | "Anna" "nan" (one group) | "NAN": the tally for "nan" grows by 2 at the second group.
    std::u32string text = U"Nan";
    text += std::u32string(400, U'-') + U" Anna nan " + std::u32string(400, U'-') + U" NAN";
    const std::size_t anna = 404;
    const std::vector<Mention> mentions = {
        {1, 0, 3}, {0, anna, anna + 4}, {1, anna + 5, anna + 8}, {1, text.size() - 3, text.size()}};
    const auto refs = group_references(1, "One", text, mentions);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].occurrence, 0u);
    EXPECT_EQ(refs[1].occurrence, 0u) << "anna is a key of its own";
    EXPECT_EQ(refs[1].matched_text, "Anna");
    EXPECT_EQ(refs[2].occurrence, 1u) << "the second group's nan was counted under anna";
    EXPECT_EQ(refs[1].anchor, std::string(24, '-') + " Anna") << "25 characters before the mention";
    EXPECT_EQ(refs[0].anchor, "Nan");
}

TEST(ReferenceTerms, NameThenAliasesExactlyAsStored) {
    db::Entity e;
    e.id = 3;
    e.name = "Anna";
    e.aliases = {" Nan ", ""};
    const auto terms = reference_terms(e);
    ASSERT_EQ(terms.size(), 3u);
    EXPECT_EQ(terms[1].term, " Nan ");
    EXPECT_EQ(terms[2].term, "");
    EXPECT_EQ(TermMatcher(terms).mentions(U"a b").size(), 0u) << "an empty term matches nothing";
}

}  // namespace
}  // namespace tlw::scanner
