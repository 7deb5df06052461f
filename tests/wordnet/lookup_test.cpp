// The lookup on a small model: the tiers, the tier-3 stop, the ranking by context with its stable
// order, the overlap score and the tokens of a context; the once-only build of the shared slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synonyms/synonyms.hpp"
#include "text_utils/unicode.hpp"
#include "wordnet/wordnet.hpp"

namespace tlw::wordnet {
namespace {

const std::string kNouns =
    "10 03 n 02 bank 0 depository 0 001 @ 30 n 0000 | a financial institution\n"
    "20 03 n 02 bank 0 riverside 0 000 | sloping land beside the river water\n"
    "30 03 n 01 institution 0 000 | an organization\n"
    "40 03 n 01 Bank 0 003 ~ 50 n 0000 ~ 60 n 0000 ~ 99 n 0000 | a third sense about water\n"
    "50 03 n 0d w1 0 w2 0 w3 0 w4 0 w5 0 w6 0 w7 0 w8 0 w9 0 w10 0 w11 0 w12 0 Riverside 0 000 | many\n"
    "60 03 n 01 late 0 000 | after the twelfth word\n";
const std::string kIndex = "bank n 3 0 3 0 10 20 40\n";

WordNet small_model() { return build({.noun = {kNouns, kIndex, ""}, .verb = {}, .adj = {}, .adv = {}, .extras = {}}); }

std::vector<std::string> twelve_then(std::vector<std::string> head) {
    for (int i = 1; i <= 12; ++i) head.push_back("w" + std::to_string(i));
    return head;
}

TEST(WordnetLookup, TiersAndRanking) {
    const WordNet model = small_model();
    // Tier 1 the senses' words, tier 2 their hypernyms', tier 3 hyponyms' until 12 words came from
    // one sense; "riverside" is listed at its first place only, "bank" never.
    const std::vector<std::string> plain = twelve_then({"depository", "riverside", "institution"});
    struct Case {
        const char* context;
        std::vector<std::string> synonyms;
        bool reranked;
    };
    const std::vector<Case> cases = {
        {nullptr, plain, false},
        {"the bank", plain, false},               // no token once "the" and the word are gone
        {"nothing shared here", plain, false},    // every score zero
        {"institution water bank", plain, true},  // all three senses score 1: their order stays
        {"river water", twelve_then({"riverside", "depository", "institution"}), true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> context = c.context ? std::optional<std::string>(c.context) : std::nullopt;
        const Lookup lookup = model.lookup_with_context("BANK", context);
        EXPECT_EQ(lookup.synonyms, c.synonyms) << (c.context ? c.context : "(none)");
        EXPECT_EQ(lookup.reranked, c.reranked) << (c.context ? c.context : "(none)");
    }
}

TEST(WordnetLookup, LeskScore) {
    const WordNet model = small_model();
    // The gloss and words of the synset and of its hypernym; hyponyms take no part.
    EXPECT_EQ(model.lesk_score({'n', 10}, {"financial", "organization", "depository", "institution"}), 4u);
    EXPECT_EQ(model.lesk_score({'n', 40}, {"w1", "water"}), 1u);
    EXPECT_EQ(model.lesk_score({'n', 77}, {"water"}), 0u);
}

TEST(WordnetLookup, ContextTokens) {
    const std::vector<std::pair<std::string, TokenSet>> cases = {
        {"don't-stop_now, Bank!", {"don", "stop", "bank"}},  // "now" is a stop word, "t" too short
        {"ab ÄB Éé", {"äb", "éé"}},                          // three bytes or more, measured as written
        {"x²y 1999 12", {"x²y", "1999"}},                    // numbers of every kind are token characters
        {"THE While ETC", {}},
        {std::string("abc\xff"
                     "def"),
         {"abc", "def"}},  // a damaged byte cuts
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        TokenSet tokens;
        extend_tokens(text, tokens);
        EXPECT_EQ(tokens, expected) << text;
    }
}

TEST(WordnetLookup, SupplementaryListOnlyWhenTheDatabaseGivesNothing) {
    const WordNet model = build({.noun = {kNouns, kIndex, ""},
                                 .verb = {},
                                 .adj = {},
                                 .adv = {},
                                 .extras = "bank,vault\nnobody,No_One,nobody,,Not A Soul\n"});
    EXPECT_EQ(model.lookup_with_context("bank", std::nullopt).synonyms.front(), "depository");
    EXPECT_EQ(model.lookup_with_context("Nobody", std::nullopt).synonyms,
              (std::vector<std::string>{"no one", "not a soul"}));
}

TEST(SynonymAnswers, CarriedData) {
    OnceSlot<WordNet> slot;
    const auto model = synonyms::database(slot);
    // Words with many senses, an inflected form, a capital; each with and without a sentence.
    const std::string sentence = "They set off to run and break camp, take the cut and go home at dawn";
    for (const std::string word : {"set", "run", "break", "take", "cut", "go", "Bank", "glasses", "running"}) {
        for (const bool with_context : {false, true}) {
            const auto context = with_context ? std::optional<std::string>(sentence) : std::nullopt;
            const synonyms::SynonymResult result = synonyms::get_synonyms(slot, word, context);
            const std::string key = text_utils::lower_full(word);
            EXPECT_EQ(result.word, key);
            ASSERT_TRUE(result.found) << word;
            EXPECT_LE(result.synonyms.size(), synonyms::kMaxSynonyms) << word;
            std::unordered_set<std::string> listed;
            for (const std::string& synonym : result.synonyms) {
                EXPECT_TRUE(listed.insert(synonym).second) << word << ": " << synonym << " twice";
                EXPECT_EQ(synonym, text_utils::lower_full(synonym)) << word;
                EXPECT_NE(synonym, key) << word;
            }
            // The answer is the lookup's list cut to its first 80; the sentence counts only where it
            // holds the word.
            const auto used = with_context && sentence.find(key) != std::string::npos ? context : std::nullopt;
            std::vector<std::string> full = model->lookup_with_context(word, used).synonyms;
            if (full.size() > synonyms::kMaxSynonyms) full.resize(synonyms::kMaxSynonyms);
            EXPECT_EQ(result.synonyms, full) << word;
        }
    }
    EXPECT_EQ(synonyms::get_synonyms(slot, "run", std::nullopt).synonyms.size(), synonyms::kMaxSynonyms);
}

TEST(SynonymAnswers, OddInput) {
    OnceSlot<WordNet> slot;
    const std::string huge(1 << 20, 'a');
    std::string long_sentence;
    while (long_sentence.size() < (1u << 20)) long_sentence += "money in the bank river slope check ";
    struct Case {
        std::string word;
        std::optional<std::string> context;
        bool found;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt, false},
        {"", "", false},
        {huge, std::nullopt, false},
        {huge + "s", huge, false},
        {"bank", long_sentence, true},
        {"bank", huge, true},  // a sentence without the word is no context
        {"\xff\xfe", std::nullopt, false},
        {std::string("\xff"
                     "dogs"),
         std::string("\xff"
                     "dogs \xc3"),
         false},
    };
    for (const Case& c : cases) {
        const synonyms::SynonymResult result = synonyms::get_synonyms(slot, c.word, c.context);
        EXPECT_EQ(result.found, c.found) << c.word.substr(0, 20);
        EXPECT_EQ(result.synonyms.empty(), !c.found) << c.word.substr(0, 20);
    }
    EXPECT_TRUE(synonyms::get_synonyms(slot, "bank", long_sentence).reranked);
}

TEST(SynonymState, BuildsOnce) {
    OnceSlot<WordNet> slot;
    EXPECT_FALSE(slot.get());
    const auto first = synonyms::get_synonyms(slot, "dog", std::nullopt);
    const auto model = slot.get();
    ASSERT_TRUE(model);
    const auto second = synonyms::get_synonyms(slot, "dog", std::nullopt);
    EXPECT_EQ(slot.get(), model);
    EXPECT_EQ(first.synonyms, second.synonyms);
}

}  // namespace
}  // namespace tlw::wordnet
