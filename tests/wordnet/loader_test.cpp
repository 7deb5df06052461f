// The loader on small texts (lines, tokens, numbers, the data, index and exception lines and the
// supplementary list) and the model of the carried files against counts made with awk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wordnet/wordnet.hpp"

namespace tlw::wordnet {
namespace {

std::vector<std::string> words_of(const WordNet& model, SynsetKey key) {
    const auto synset = model.synset(key);
    return synset ? synset->words : std::vector<std::string>{"<none>"};
}

TEST(WordnetLoader, DataLines) {
    // Offsets here are not byte positions: the model finds a line by the number it starts with.
    const std::string data =
        "  1 This software and database is being provided to you\n"
        "  2 under the following license.\n"
        "\n"
        "100 03 n 01 stone 0 000\n"                                                   // no " | ": empty gloss
        "200 03 n 02 dog 0 Canis_familiaris 0 003 @ 100 n 0000 ~ 300 n 0000 ~ 400\n"  // 3 promised, 2 whole
        "300 03 n 01 puppy 0 003 @ x1 n 0000 @i 100 n 0000 & 200 a 0000 | a young dog  \r\n"
        "500 03 n 02 cat 0 | missing a word's lexical id\n"  // skipped
        "600 03 n zz cat 0 000 | hex count not a number\n"   // skipped
        "700 03 n 01 cat 0 | no pointer count\n"             // skipped
        "800 03 n 01 cat 0 +2 ! 100 n 0000 ;c 100 n 0000 | other kinds dropped\n"
        "900 03 n 01 old 0 000 | replaced\n"
        "900 03 n 01 new 0 000 | the later line wins\n"
        "950 03 n 01 kept 0 000 | a later line that does not parse\n"
        "950 03 n 01 broken | replaces nothing\n"
        "18446744073709551616 03 n 01 huge 0 000 | offset overflows\n";
    const std::string adj =
        "10 00 s 02 galore(ip) 0 abounding 0 001 & 20 a 0000 | in abundance\n"
        "20 00 a 01 many(a) 0 000 | a large number\n";
    const WordNet model = build({.noun = {data, "", ""}, .verb = {}, .adj = {adj, "", ""}, .adv = {}, .extras = {}});

    const auto stone = model.synset({'n', 100});
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->gloss, "");
    EXPECT_EQ(stone->words, std::vector<std::string>{"stone"});

    const auto dog = model.synset({'n', 200});
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->words, (std::vector<std::string>{"dog", "Canis_familiaris"}));
    EXPECT_EQ(dog->hypernyms, (std::vector<SynsetKey>{{'n', 100}}));
    EXPECT_EQ(dog->hyponyms, (std::vector<SynsetKey>{{'n', 300}}));

    const auto puppy = model.synset({'n', 300});
    ASSERT_TRUE(puppy);
    EXPECT_EQ(puppy->gloss, "a young dog");
    EXPECT_EQ(puppy->hypernyms, (std::vector<SynsetKey>{{'n', 100}}));  // "x1" dropped, "@i" kept
    EXPECT_EQ(puppy->similar, (std::vector<SynsetKey>{{'a', 200}}));

    for (std::uint64_t skipped : {500, 600, 700}) {
        EXPECT_FALSE(model.synset({'n', skipped})) << skipped;
    }
    const auto other = model.synset({'n', 800});
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->hypernyms.empty() && other->hyponyms.empty() && other->similar.empty());
    EXPECT_EQ(words_of(model, {'n', 900}), std::vector<std::string>{"new"});
    EXPECT_EQ(words_of(model, {'n', 950}), std::vector<std::string>{"kept"});
    EXPECT_FALSE(model.synset({'v', 100}));

    // The satellite is filed under "a", its marker cut off.
    EXPECT_EQ(words_of(model, {'a', 10}), (std::vector<std::string>{"galore", "abounding"}));
    EXPECT_EQ(words_of(model, {'a', 20}), std::vector<std::string>{"many"});
    EXPECT_EQ(model.synset_count(), 8u);
}

TEST(WordnetLoader, IndexLines) {
    const std::string index =
        "  1 licence header line\n"
        "'hood n 1 0 1 0 08641944\n"
        "ice_cream n 1 1 @ 1 0 07614500\n"
        "Dog n 2 0 2 1 100 200\n"
        "dog n 1 0 1 0 300\n"      // the same key after lower-casing: replaces
        "cat n 3 0 3 0 10 x 30\n"  // a position that is no number is passed over
        "cow n 3 0 3 0 40\n"       // positions past the end are passed over
        "emu n 1 0 1 0 nothing\n"  // no offset: nothing stored
        "gnu n 1 2 @ 1 0 50\n"     // pointers and counts leave no offset
        "yak n one 0 1 0 60\n"     // a count that is no number: skipped
        "owl n 1 0 1 0 +70\n"
        "elk n 18446744073709551615 18446744073709551615 1 0 80\n";  // counts past the line's end
    const WordNet model = build({.noun = {"", index, ""}, .verb = {}, .adj = {}, .adv = {}, .extras = {}});
    const std::vector<std::pair<std::string, std::vector<std::uint64_t>>> cases = {
        {"'hood", {8641944}}, {"ice cream", {7614500}},
        {"ice_cream", {}},    {"dog", {300}},
        {"cat", {10, 30}},    {"cow", {40}},
        {"emu", {}},          {"gnu", {}},
        {"yak", {}},          {"owl", {70}},
        {"elk", {}},
    };
    for (const auto& [lemma, offsets] : cases) {
        EXPECT_EQ(model.offsets('n', lemma), offsets) << lemma;
        EXPECT_EQ(model.has_lemma('n', lemma), !offsets.empty()) << lemma;
    }
    EXPECT_FALSE(model.has_lemma('v', "dog"));
    EXPECT_EQ(model.index_count(), 6u);
}

TEST(WordnetLoader, ExceptionLists) {
    const WordNet model = build({
        .noun = {"", "", "agorae agora\nagorae agora\n\nalone\nMice mouse\n"},
        .verb = {"", "", "ran run\n"},
        .adj = {"", "", "better good well\n"},
        .adv = {"", "", "better well\n"},
        .extras = {},
    });
    const std::vector<std::pair<std::string, std::vector<BaseForm>>> cases = {
        {"better", {{'a', "good"}, {'a', "well"}, {'r', "well"}}},
        {"agorae", {{'n', "agora"}, {'n', "agora"}}},
        {"mice", {{'n', "mouse"}}},
        {"ran", {{'v', "run"}}},
    };
    for (const auto& [form, bases] : cases) {
        const auto* stored = model.exceptions(form);
        ASSERT_TRUE(stored) << form;
        EXPECT_EQ(*stored, bases) << form;
    }
    EXPECT_FALSE(model.exceptions("alone"));
    EXPECT_EQ(model.exception_form_count(), 4u);
    EXPECT_EQ(model.exception_pair_count(), 7u);
}

TEST(WordnetLoader, SupplementaryList) {
    const auto extras = parse_extras(
        "# Format: headword,syn1,syn2,syn3,...\n"
        "\n"
        "# - Lines starting with # are ignored.\n"
        "  No One , nobody,, Not a Soul ,\r\n"
        "lonely\n"
        " ,orphan\n"
        "twice,first\n"
        "twice,second\n");
    const std::unordered_map<std::string, std::vector<std::string>> expected = {
        {"no one", {"nobody", "Not a Soul"}},
        {"twice", {"second"}},
    };
    EXPECT_EQ(extras, expected);
}

// Counted from the carried files with awk:
//   lines of data.* and index.* that are neither empty nor licence lines (leading two spaces);
//   exception forms and pairs: awk 'NF>1 {forms[$1]=1; pairs+=NF-1}' over the four lists.
TEST(WordnetLoader, CarriedFilesMatchTheirCounts) {
    const WordNet model = load_bundled();
    EXPECT_EQ(model.synset_count(), 117659u);
    EXPECT_EQ(model.index_count(), 155287u);
    EXPECT_EQ(model.exception_form_count(), 5940u);
    EXPECT_EQ(model.exception_pair_count(), 6053u);
    EXPECT_EQ(model.extras_count(), 36u);

    const auto* better = model.exceptions("better");
    ASSERT_TRUE(better);
    EXPECT_EQ(*better, (std::vector<BaseForm>{{'a', "good"}, {'a', "well"}, {'r', "well"}}));
    const auto* everything = model.extras("everything");
    ASSERT_TRUE(everything);
    EXPECT_EQ(everything->size(), 9u);
    const auto* many = model.extras("many");
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 6u);
    EXPECT_TRUE(model.extras("no one"));
}

}  // namespace
}  // namespace tlw::wordnet
