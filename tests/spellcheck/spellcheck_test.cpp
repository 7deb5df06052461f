// The spelling rules without a project: the word forms, the quoted form of the diagnostic line, the
// pre-dictionary rules, the carried dictionary files and what the built dictionaries accept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spellcheck/spellcheck.hpp"

namespace tlw::spellcheck {
namespace {

TEST(SpellForms, NormaliseCapitaliseAndQuote) {
    struct Case {
        std::string in, normalised, capitalised;
    };
    // The two functions work apart. normalise folds the curly marks ‘ and ’ to the plain
    // apostrophe and keeps case; capitalise upper-cases the first character, leaves the rest as it
    // is (iPod gives IPod) and folds no marks. A word that begins with a quotation mark has no
    // first letter to raise, so ‘tis’ stays. The digraph ǆ becomes the full capital Ǆ, not the
    // title-case ǅ.
    const std::vector<Case> cases = {
        {"don’t", "don't", "Don’t"},
        {"‘tis’", "'tis'", "‘tis’"},
        {"oʼclock", "oʼclock", "Oʼclock"},  // U+02BC is no quotation mark: it stays
        {"ßen", "ßen", "SSen"},             // one letter upper-cases to two
        {"ﬁre", "ﬁre", "FIre"},
        {"ǆemal", "ǆemal", "Ǆemal"},
        {"éa", "éa", "Éa"},
        {"iPod", "iPod", "IPod"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalise(c.in), c.normalised) << c.in;
        EXPECT_EQ(capitalise(c.in), c.capitalised) << c.in;
    }

    const std::vector<std::pair<std::string, std::string>> quoted = {
        {"Colour", R"("Colour")"},
        {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
        {"say \"hi\" \\ o'k", R"("say \"hi\" \\ o'k")"},
        {"a\u200bb", R"("a\u{200b}b")"},                          // zero-width space (format)
        {"e\u0301", R"("e\u{301}")"},                             // combining acute (extends a grapheme)
        {"\ue000", R"("\u{e000}")"},                              // private use
        {std::string("\0\x07\x7f", 3), R"("\u{0}\u{7}\u{7f}")"},  // controls
        {"a\u00a0b\u2028c", R"("a\u{a0}b\u{2028}c")"},            // separators other than the space
        {"\U000E0001x\U0010FFFD", R"("\u{e0001}x\u{10fffd}")"},
        {"é ñ ’ 😀", R"("é ñ ’ 😀")"},
    };
    for (const auto& [in, out] : quoted) {
        // The expected form is printed, because the input may hold characters that do not show.
        EXPECT_EQ(quoted_form(in), out) << out;
    }
}

TEST(SpellForms, WordsThatPassWithoutADictionary) {
    KnownWords known;
    // Names are cut at white space, including the no-break space U+00A0 and the ideographic space
    // U+3000, and lower-cased. Punctuation stays with its piece, so "st." keeps its stop and
    // o’tharn its curly mark, and blanks at the ends give no empty pieces.
    add_name_pieces(known, "St. Ives");
    add_name_pieces(known, "  Ǆemal\u00a0O’Tharn\u3000x ");
    known.insert("don't");
    EXPECT_EQ(known, (KnownWords{"st.", "ives", "ǆemal", "o’tharn", "x", "don't"}));

    struct Case {
        std::string word;
        bool needs_dictionary;
    };
    // A row with false passes without a lookup: the empty text, a single ASCII letter, a word with
    // an ASCII digit, or one whose lower case, plain or normalised, is known. DON’T becomes don’t,
    // then don't, which is in the set. O'Tharn becomes o'tharn, but the set holds the curly
    // o’tharn, so it has to be looked up.
    const std::vector<Case> cases = {
        {"", false},
        {"a", false},
        {"Z", false},
        {"é", true},
        {"ab", true},
        {"3rd", false},
        {"b2b", false},
        {"١٢", true},  // only ASCII digits count
        {"IVES", false},
        {"St.", false},
        {"st", true},
        {"ǅemal", false},
        {"DON’T", false},  // its normalised
                           // lower case is known
        {"O’THARN", false},
        {"O'Tharn", true},  // a known word's own apostrophe is not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(needs_dictionary(c.word, known).has_value(), c.needs_dictionary) << c.word;
    }
    // The lower form keeps the mark as typed and the normalised form folds it, so a lookup can try
    // both spellings.
    auto forms = needs_dictionary("DON‘T", KnownWords{});
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms->lower, "don‘t");
    EXPECT_EQ(forms->normalised, "don't");
}

// Text that ends in a line break yields a last empty element: "a\nb\n" gives "a", "b" and "". The
// tests below rely on this to tell how a file ends.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
        lines.emplace_back(text.substr(start, end - start));
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

TEST(SpellData, CarriedFilesKeepTheirFacts) {
    const auto us_aff = lines_of(embedded_affix("en_US"));
    const auto gb_aff = lines_of(embedded_affix("en_GB"));
    EXPECT_EQ(us_aff.front(), "# Affix file for en_US-large Hunspell Dictionary.");
    EXPECT_EQ(gb_aff.front(), "# Affix file for en_GB-large Hunspell Dictionary.");
    // With both end iterators given, std::equal also compares the lengths, so an extra line in
    // either file fails too.
    EXPECT_TRUE(std::equal(us_aff.begin() + 1, us_aff.end(), gb_aff.begin() + 1, gb_aff.end()))
        << "the affix files differ only in their first line";
    EXPECT_EQ(us_aff.back(), "") << "an affix file ends with a line break";
    for (const char* line : {"SET UTF-8", "TRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ'", "ICONV 1", "ICONV ’ '",
                             "NOSUGGEST !", "COMPOUNDMIN 1", "ONLYINCOMPOUND c", "COMPOUNDRULE 2", "COMPOUNDRULE n*1t",
                             "COMPOUNDRULE n*mp", "WORDCHARS 0123456789’", "REP 90"}) {
        EXPECT_NE(std::find(us_aff.begin(), us_aff.end(), line), us_aff.end()) << line;
    }

    for (const char* language : {"en_US", "en_GB"}) {
        const std::string_view words = embedded_words(language);
        ASSERT_FALSE(words.empty());
        EXPECT_NE(words.back(), '\n') << language << ": a word list ends without a line break";
        const auto lines = lines_of(words);
        // The first line of a word list states how many entries follow, so counting starts at
        // index 1 and skips blank lines. A list of cat and the must begin with 2.
        std::size_t entries = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            entries += lines[i].empty() ? 0 : 1;
        }
        EXPECT_EQ(lines.front(), std::to_string(entries)) << language << ": the count line";
        // The letters after the slash name affix rules of the affix file; through them the next
        // test finds detangled and untangles accepted without entries of their own at this place.
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"spritely", "detangle/DGS", "untangle/DGS"}))
            << language;
    }
}

TEST(SpellData, DictionariesBuildOnceAndJudgeByLanguage) {
    const auto inner = build_embedded();
    struct Case {
        std::string word;
        bool us, gb;
    };
    // These go straight to the checker, without the other forms of the word. An entry with a
    // capital accepts itself and the all-capitals spelling but not the lower case, hence Paris and
    // PARIS but not paris. The ordinals depend on the COMPOUNDRULE lines, which let 21st through
    // and refuse 22th.
    const std::vector<Case> cases = {
        {"colour", false, true},   {"color", true, false}, {"spritely", true, true}, {"detangled", true, true},
        {"untangles", true, true}, {"11th", true, true},   {"21st", true, true},     {"22th", false, false},
        {"don’t", true, true},     {"Paris", true, true},  {"paris", false, false},  {"PARIS", true, true},
        {"NASA", true, true},      {"nasa", false, false}, {"teh", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inner->for_language("en_US").check(c.word), c.us) << c.word;
        EXPECT_EQ(inner->for_language("en_GB").check(c.word), c.gb) << c.word;
    }
    // Comparing addresses shows that an unmatched code yields the US dictionary itself, not an
    // equal copy.
    EXPECT_EQ(&inner->for_language("en_gb"), &inner->us) << "only the exact code chooses GB";

    // The four forms: "paris" passes capitalised; "tHE" passes as "THE".
    for (const char* word : {"paris", "tHE", "DON’T"}) {
        // An empty set of known words keeps these from passing early, so the forms are there to
        // hand on.
        auto forms = needs_dictionary(word, KnownWords{});
        ASSERT_TRUE(forms);
        EXPECT_TRUE(dictionary_accepts(inner->us, word, *forms)) << word;
    }
    auto teh = needs_dictionary("Teh", KnownWords{});
    EXPECT_FALSE(dictionary_accepts(inner->us, "Teh", *teh));

    // The order counts as well as the content, and the suggestions carry the capital of the
    // misspelt word.
    EXPECT_EQ(suggestions(inner->us, "Recieve"), (std::vector<std::string>{"Receive", "Relieve", "Reverie"}));
    EXPECT_EQ(suggestions(inner->us, "colr").size(), kMaxSuggestions) << "eleven found, ten kept";
    EXPECT_TRUE(suggestions(inner->us, std::string(400, 'a')).empty());
}

TEST(SpellData, ADictionaryThatCannotBeReadIsNoDictionary) {
    const std::string affix = "SET UTF-8\nTRY abct\n";
    // The third argument is a word the finished dictionary must accept. It works as a probe: a
    // list that was read properly knows it, so its absence means that the dictionary is to be
    // refused.
    auto small = build_dictionary(affix, "2\ncat\nthe", "the");
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->check("CAT"));
    EXPECT_FALSE(small->check("dog"));
    EXPECT_EQ(small->suggest("cta"), std::vector<std::string>{"cat"});
    // The library would build an empty checker from these without a word of complaint.
    EXPECT_FALSE(build_dictionary(affix, "", "the"));
    // The literal is split because the b of "bytes" would otherwise be read as one more hex digit
    // of \xff.
    EXPECT_FALSE(build_dictionary("",
                                  "garbage\0\xff"
                                  "bytes",
                                  "the"));
    // This list is well formed and its count is right, yet it is refused because the probe word is
    // not in it.
    EXPECT_FALSE(build_dictionary(affix, "1\ncat", "the"));
}

}  // namespace
}  // namespace tlw::spellcheck
