// The spelling commands through the real dispatcher, for what no command case can bring about: a
// language lock poisoned by a panic, and inputs too large to write into a case file.
#include <gtest/gtest.h>

#include <string>

#include "command_fixture.hpp"

namespace tlw {
namespace {

class SpellingCommands : public testing::CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        ASSERT_EQ(run("open_project", {{"filepath", dir.file("p.tlw")}}), "null");
    }

    void TearDown() override {
        run("close_project");
        CommandFixture::TearDown();
    }
};

TEST_F(SpellingCommands, ChecksGoOnThroughAPoisonedLanguageLockThatTheLanguageCommandsRefuse) {
    ASSERT_EQ(run("set_spell_language", {{"language", "en_GB"}}), "null");
    try {
        auto language = owned.spell.language.lock();
        panic("failure while the language is held");
    } catch (const Panic&) {
        clear_thread_panicking();
    }
    ASSERT_TRUE(owned.spell.language.poisoned());

    // The stored language (GB) still decides.
    EXPECT_EQ(run("check_spelling", {{"words", {"colour", "color"}}}), R"(["color"])");
    EXPECT_EQ(run("get_spell_suggestions", {{"word", "Recieve"}}), R"(["Receive","Relieve","Reverie"])");
    EXPECT_EQ(
        run("debug_spell_check", {{"word", "colour"}}),
        R"("word=\"colour\" lower=\"colour\" normalized=\"colour\" lang=en_GB us_lower=false gb_lower=true us_orig=false gb_orig=true")");

    const std::string poisoned = "err: poisoned lock: another task failed inside";
    EXPECT_EQ(run("get_spell_language"), poisoned);
    EXPECT_EQ(run("set_spell_language", {{"language", "en_US"}}), poisoned);
    EXPECT_EQ(run("check_spelling", {{"words", {"colour", "color"}}}), R"(["color"])") << "nothing was stored";
    // The unsupported code is refused before the lock is met.
    EXPECT_EQ(run("set_spell_language", {{"language", "fr"}}),
              "err: Unsupported language: fr. Use 'en_US' or 'en_GB'.");
}

TEST_F(SpellingCommands, AMegabyteWordAndAHundredThousandWords) {
    const std::string huge(1 << 20, 'q');
    EXPECT_EQ(run("check_spelling", {{"words", {huge, "teh"}}}), to_json_text(json{huge, "teh"}));
    EXPECT_EQ(run("get_spell_suggestions", {{"word", huge}}), "[]");
    const std::string line = json::parse(run("debug_spell_check", {{"word", huge}})).get<std::string>();
    EXPECT_TRUE(line.ends_with("\" lang=en_US us_lower=false gb_lower=false us_orig=false gb_orig=false"));
    EXPECT_EQ(line.size(), 3 * (huge.size() + 2) + 93) << "the word and its two forms, each quoted";
    // Too long for the dictionary (which refuses it, storing nothing); an ignored word may be any length.
    EXPECT_EQ(run("add_to_dictionary", {{"word", huge}}), "err: A dictionary word can be at most 100 characters long.");
    EXPECT_EQ(run("add_ignored_word", {{"word", huge + "x"}}), "null");
    EXPECT_EQ(run("check_spelling", {{"words", {huge, huge + "x", huge + "y"}}}), to_json_text(json{huge, huge + "y"}));
    EXPECT_EQ(run("remove_from_dictionary", {{"word", huge}}), "null");
    EXPECT_EQ(run("remove_ignored_word", {{"word", huge + "x"}}), "null");
    EXPECT_EQ(run("get_custom_words"), "[]");
    EXPECT_EQ(run("set_spell_language", {{"language", huge}}),
              "err: Unsupported language: " + huge + ". Use 'en_US' or 'en_GB'.");

    // Every tenth word is misspelt; the reply keeps each, in order.
    json words = json::array();
    json expected = json::array();
    const char* good[] = {"river", "Paris", "don’t", "a", "3rd", "walked", "quickly", "the", "under"};
    for (int i = 0; i < 100000; ++i) {
        if (i % 10 == 9) {
            std::string bad = "zzqx" + std::string(1 + i % 7, 'v');
            words.push_back(bad);
            expected.push_back(bad);
        } else {
            words.push_back(good[i % 9]);
        }
    }
    EXPECT_EQ(run("check_spelling", {{"words", words}}), to_json_text(expected));
}

}  // namespace
}  // namespace tlw
