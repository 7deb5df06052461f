// The word-type tags: the tables as compiled, the forms the inflection rules give (applied
// mechanically, odd results included) and the expansion of tags in a query.
#include "wordlists/wordlists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tlw::wordlists {
namespace {

// Checks the word tables, the forms made from each verb and the patterns that replace tags in a
// query. The layers build on each other: verb_stem_to_pattern makes one group for each stem,
// expand_pos_tags joins the groups in table order, and expand_pos_tags_grouped packs the same
// forms by first letter. Table sizes and order are therefore part of the expected results, and
// adding, removing or moving a word can change the counts and the checked beginnings and ends.
std::size_t count_of(std::span<const std::string_view> words, std::string_view w) {
    return static_cast<std::size_t>(std::count(words.begin(), words.end(), w));
}

TEST(Wordlists, TablesAsListedWithTheirDuplicates) {
    EXPECT_EQ(verbs().size(), 524u);
    EXPECT_EQ(adjectives().size(), 271u);
    EXPECT_EQ(adverbs().size(), 363u);
    // Repeated entries are kept and counted: dropping the second "cry" would lower the 524 verbs
    // and also the 2110 forms checked below.
    for (std::string_view twice : {"cry", "refuse", "reveal", "warn", "wonder"})
        EXPECT_EQ(count_of(verbs(), twice), 2u);
    EXPECT_EQ(count_of(adjectives(), "poor"), 2u);
    EXPECT_EQ(count_of(adverbs(), "smoothly"), 2u);
    EXPECT_EQ(verbs().front(), "walk");
    EXPECT_EQ(verbs().back(), "yawn");
    EXPECT_EQ(adjectives().back(), "minor");
    EXPECT_EQ(adverbs().back(), "generally");
    // With nothing but the letters a to z, a word can go into a pattern without any escaping.
    for (auto table : {verbs(), adjectives(), adverbs()}) {
        for (std::string_view w : table) {
            EXPECT_FALSE(w.empty());
            EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << w;
        }
    }
}

TEST(Wordlists, VerbForms) {
    // The spelling rules look only at the last letters. One consonant after one vowel is doubled,
    // so visit gives visitted, while dash and yawn end in two consonants and stay. A y after a
    // consonant turns into ies and ied, but play keeps its y. A final e goes before ing, which
    // makes fleing.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"walk", "(?:walk|walks|walked|walking)"},
        {"give", "(?:give|gives|gave|giving|given)"},  // irregular before the rule for a final e
        {"lie", "(?:lie|lies|lay|lain|lying|lied)"},
        {"lay", "(?:lay|lays|layed|laying)"},  // its own entry, not lie's form
        {"catch", "(?:catch|catches|caught|catching)"},
        {"dance", "(?:dance|dances|danced|dancing)"},
        {"flee", "(?:flee|flees|fleed|fleing)"},
        {"hurry", "(?:hurry|hurries|hurried|hurrying)"},
        {"play", "(?:play|plays|played|playing)"},
        {"drop", "(?:drop|drops|dropped|dropping)"},
        {"travel", "(?:travel|travels|travelled|travelling)"},
        {"visit", "(?:visit|visits|visitted|visitting)"},
        {"open", "(?:open|opens|openned|openning)"},
        {"dash", "(?:dash|dashs|dashed|dashing)"},
        {"yawn", "(?:yawn|yawns|yawned|yawning)"},
        {"fix", "(?:fix|fixs|fixed|fixing)"},  // x doubles nothing
        {"beg", "(?:beg|begs|begged|begging)"},
    };
    for (const auto& [stem, pattern] : cases) EXPECT_EQ(verb_stem_to_pattern(stem), pattern) << stem;
}

TEST(Wordlists, VerbExpansion) {
    // The outer group keeps the alternatives together, so text before or after the tag applies to
    // all of them and not just to the first or last verb.
    const std::string expanded = expand_pos_tags("{verb}");
    EXPECT_TRUE(
        expanded.starts_with("(?:(?:walk|walks|walked|walking)|(?:run|runs|ran|running)|"
                             "(?:jump|jumps|jumped|jumping)|"));
    EXPECT_TRUE(expanded.ends_with("|(?:yawn|yawns|yawned|yawning))"));
    // 524 groups holding 2,110 forms: every group opens with "(?:" and every form but a group's
    // first follows a "|" inside it.
    std::size_t groups = 0;
    std::size_t forms = 0;
    for (std::string_view stem : verbs()) {
        const std::string p = verb_stem_to_pattern(stem);
        ++groups;
        // Forms are one more than the bars: give has four bars and five forms. Four forms for each
        // of 524 verbs would be 2096, so the verbs with more or fewer forms add 14 on balance.
        forms += 1 + static_cast<std::size_t>(std::count(p.begin(), p.end(), '|'));
    }
    EXPECT_EQ(groups, 524u);
    EXPECT_EQ(forms, 2110u);
    EXPECT_GT(expanded.size(), 17000u);
    EXPECT_LT(expanded.size(), 19000u);
}

TEST(Wordlists, TagsInQueries) {
    // These serve as building blocks for the expected texts below, so the cases test where an
    // expansion lands, while the checks on both ends test what it holds.
    const std::string verb = expand_pos_tags("{verb}");
    const std::string adj = expand_pos_tags("{adj}");
    const std::string adv = expand_pos_tags("{adv}");
    EXPECT_TRUE(adj.starts_with("(?:big|small|tiny|"));
    EXPECT_TRUE(adj.ends_with("|major|minor)"));
    EXPECT_TRUE(adv.starts_with("(?:quickly|slowly|"));
    EXPECT_TRUE(adv.ends_with("|equally|generally)"));

    struct Case {
        std::string query, expected;
    };
    // Tag names must match exactly. An unknown name, capitals or a missing closing brace leave the
    // text as it was, while {adjective} and {adverb} mean the same as {adj} and {adv}.
    const std::vector<Case> cases = {
        {"she walked", "she walked"},
        {"{verb}{verb}", verb + verb},
        {"{VERB} {noun} {Verb} {verb", "{VERB} {noun} {Verb} {verb"},
        {"{adj} hair", adj + " hair"},
        {"{adjective} hair", adj + " hair"},
        {"{adverb}", adv},
        {"she {verb} the {adj} door {adv}.", "she " + verb + " the " + adj + " door " + adv + "."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_pos_tags(c.query), c.expected) << c.query;
}

TEST(Wordlists, GroupedExpansion) {
    EXPECT_EQ(expand_pos_tags_grouped("she walked"), "she walked");
    EXPECT_EQ(expand_pos_tags_grouped("{VERB} {noun}"), "{VERB} {noun}");
    const std::string verb = expand_pos_tags_grouped("{verb}");
    // Letter groups stand in the order in which the table first uses each letter. walk opens w,
    // and the later wander and wake move up into that group, ahead of run.
    EXPECT_TRUE(verb.starts_with("(?:w(?:alk|alks|alked|alking|ander|anders|anderred|anderring|ake|"));
    EXPECT_TRUE(verb.ends_with("|uiver|uivers|uiverred|uiverring))"));  // q's group is the last to open
    // Every form of every table entry once.
    EXPECT_EQ(std::count(verb.begin(), verb.end(), '|') + 1, 2110);
    // The 24 characters end after the third adjective in b, where broad and beautiful have moved
    // up behind big and ahead of small.
    EXPECT_EQ(expand_pos_tags_grouped("{adj} {adv}").substr(0, 24), "(?:b(?:ig|road|eautiful|");
    EXPECT_EQ(expand_pos_tags_grouped("{adjective}"), expand_pos_tags_grouped("{adj}"));
}

}  // namespace
}  // namespace tlw::wordlists
