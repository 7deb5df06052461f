// The word, dialogue and sentence rules as tables of texts and what they must give.
#include <gtest/gtest.h>

#include <string>

#include "text_utils/text_utils.hpp"

namespace tlw::text_utils {
namespace {

TEST(TextUtilsWords, Counts) {
    struct Row {
        const char* text;
        uint64_t words;
    };
    // Letters and digits make words, and the plain apostrophe counts as part of one, even alone.
    // The curly apostrophe, the hyphen and the point separate, so the first row gives It, s, rock,
    // and, roll, and 3.14 gives two words. An unbroken run of Chinese characters is one word, and
    // ½ counts as one too. Dashes, emoji and other marks give none.
    const Row rows[] = {
        {"It\u2019s rock-and-roll", 5},
        {"", 0},
        {"don't", 1},
        {"'", 1},
        {"it\u2019s", 2},
        {"  many   spaces\there\n", 3},
        {"3.14 and x2", 4},
        {"na\u00efve \u4e2d\u6587 \u00bd", 3},
        {"\u2014\u2014 \U0001F600 !", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(count_words(row.text), row.words);
    }
}

// Mirrors the fields of the extracted dialogue with an equality of its own, so whole lists can be
// compared at once.
struct Span {
    std::string text;
    std::string inner;
    uint64_t start;
    uint64_t end;
    bool operator==(const Span&) const = default;
};

TEST(TextUtilsDialogue, Quotations) {
    const std::string a2001(2001, 'a');
    const std::string a2002(2002, 'a');
    struct Row {
        std::string text;
        std::vector<Span> spans;
    };
    // Positions count characters, not UTF-8 bytes, from the opening mark to just past the closing
    // one: in the first row “ stands at 8 and four characters end at 12. A curly mark after a
    // letter opens nothing (rock‘n), and one between letters closes nothing (Don’t). A straight
    // quote opens nothing before a blank or a digit. One A is too short but one é is enough, so
    // the lower limit is no count of characters. At the upper end 2001 letters pass and 2002 do
    // not.
    const std::vector<Row> rows = {
        {"He said \u201cHi\u201d and left.", {{"\u201cHi\u201d", "Hi", 8, 12}}},
        {"\u201cA\u201d", {}},
        {"\u201cA\u201d then \u201cYes\u201d", {{"\u201cYes\u201d", "Yes", 9, 14}}},
        {"the \u201890s are gone\u2019", {{"\u201890s are gone\u2019", "90s are gone", 4, 18}}},
        {"rock\u2018n roll\u2019 ok", {}},
        {"\u2018Don\u2019t go,\u2019 she said.", {{"\u2018Don\u2019t go,\u2019", "Don\u2019t go,", 0, 11}}},
        {"a \" b\" c", {}},
        {"\"5 apples\"", {}},
        {"\"Hello\" she said", {{"\"Hello\"", "Hello", 0, 7}}},
        {"\u201cMixed\" ends", {{"\u201cMixed\"", "Mixed", 0, 7}}},
        {"\u201eJa\u201c sagte er", {{"\u201eJa\u201c", "Ja", 0, 4}}},
        {"\u00abOui\u00bb dit-il", {{"\u00abOui\u00bb", "Oui", 0, 5}}},
        {"\u300c\u306f\u3044\u300d", {{"\u300c\u306f\u3044\u300d", "\u306f\u3044", 0, 4}}},
        {"\u201c\u00e9\u201d", {{"\u201c\u00e9\u201d", "\u00e9", 0, 3}}},
        {"\u201c a \u201d", {}},
        {"\u201c" + a2001 + "\u201d", {{"\u201c" + a2001 + "\u201d", a2001, 0, 2003}}},
        {"\u201c" + a2002 + "\u201d", {}},
        {"\u201cunclosed", {}},
    };
    for (const Row& row : rows) {
        // Cut short so that the rows with 2000 letters do not flood a failure message.
        SCOPED_TRACE(row.text.substr(0, 40));
        std::vector<Span> got;
        for (const auto& d : extract_dialogue(row.text)) got.push_back({d.text, d.inner, d.start, d.end});
        EXPECT_EQ(got, row.spans);
    }
}

struct Sent {
    std::string text;
    uint64_t start;
    uint64_t end;
    uint64_t words;
    bool operator==(const Sent&) const = default;
};

TEST(TextUtilsSentences, Ends) {
    struct Row {
        std::string text;
        std::vector<Sent> sentences;
    };
    // A stop ends a sentence when what follows can begin one. It does not after Mr., e.g., U.S. or
    // a single capital, which is why "Plan B. Then we go." stays whole, nor before a lower-case
    // word. A closing quote stays with its sentence, so ”  She starts a new one at 8. Leading
    // marks without a word are dropped. In "One. Two  " the text is trimmed but the last end is
    // 10, past the trailing blanks. Words follow count_words, so 3.50 adds two.
    const std::vector<Row> rows = {
        {"Mr. Smith arrived. He sat.", {{"Mr. Smith arrived.", 0, 18, 3}, {"He sat.", 19, 26, 2}}},
        {"It cost 3.50 dollars. Fine.", {{"It cost 3.50 dollars.", 0, 21, 5}, {"Fine.", 22, 27, 1}}},
        {"Wait... What?", {{"Wait... What?", 0, 13, 2}}},
        {"He met J. Smith.", {{"He met J. Smith.", 0, 16, 4}}},
        {"Plan B. Then we go.", {{"Plan B. Then we go.", 0, 19, 5}}},
        {"\u201cStop!\u201d she cried.", {{"\u201cStop!\u201d she cried.", 0, 18, 3}}},
        {"\u201cStop!\u201d She cried.", {{"\u201cStop!\u201d", 0, 7, 1}, {"She cried.", 8, 18, 2}}},
        {"One. Two  ", {{"One.", 0, 4, 1}, {"Two", 5, 10, 1}}},
        {"!! Then more.", {{"Then more.", 3, 13, 2}}},
        {"  Lead in. Next", {{"Lead in.", 2, 10, 2}, {"Next", 11, 15, 1}}},
        {"He left. \u2014 and then?", {{"He left.", 0, 8, 2}, {"\u2014 and then?", 9, 20, 2}}},
        {"See e.g. Smith for more.", {{"See e.g. Smith for more.", 0, 24, 6}}},
        {"The U.S. Army came.", {{"The U.S. Army came.", 0, 19, 5}}},
        {"Wow! it works.", {{"Wow! it works.", 0, 14, 3}}},
        {"", {}},
        {"   ", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<Sent> got;
        // The extracted word_count goes into words, so the count is checked along with the text
        // and its place.
        for (const auto& s : extract_sentences(row.text)) got.push_back({s.text, s.start, s.end, s.word_count});
        EXPECT_EQ(got, row.sentences);
    }
}

TEST(TextUtilsJson, FieldsInTableOrder) {
    nlohmann::ordered_json d = DialogueSpan{"\u201cHi\u201d", "Hi", 8, 12};
    EXPECT_EQ(d.dump(), R"({"text":"“Hi”","inner":"Hi","start":8,"end":12})");
    nlohmann::ordered_json s = Sentence{"He sat.", 19, 26, 2};
    EXPECT_EQ(s.dump(), R"({"text":"He sat.","start":19,"end":26,"word_count":2})");
}

}  // namespace
}  // namespace tlw::text_utils
