// Case mapping, case classes and the other Unicode properties over the whole of Unicode, not only
// ASCII, and the full lower case with its way back to the source characters. The lower case is also
// compared with Python's over every code point (tests/scanner/oracle_test.py). The split into words
// is checked against ICU's White_Space property for every code point.
#include "text_utils/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "text_utils/utf8.hpp"

namespace tlw::text_utils {
namespace {

TEST(UnicodeCase, FullUpperCase) {
    EXPECT_EQ(upper_full("straße"), "STRASSE");
    EXPECT_EQ(upper_full("ﬁne"), "FINE");
    EXPECT_EQ(upper_full("ǆ éa ζῷον"), "Ǆ ÉA ΖΩ͂ΙΟΝ");
    EXPECT_EQ(upper_full("abc 12!"), "ABC 12!");
    EXPECT_EQ(upper_full(""), "");
}

TEST(UnicodeCase, Lowercase) {
    for (char32_t c : {U'a', U'z', U'ß', U'é', U'ǆ', U'ω'}) EXPECT_TRUE(is_lower(c)) << static_cast<int>(c);
    for (char32_t c : {U'A', U'1', U' ', U'Ǆ', U'中', U'ǅ'}) EXPECT_FALSE(is_lower(c)) << static_cast<int>(c);
}

TEST(Unicode, Properties) {
    // The Uppercase property against the sentence splitter's narrower rule.
    EXPECT_TRUE(has_uppercase_property(U'A'));
    EXPECT_TRUE(has_uppercase_property(U'\u0130'));
    EXPECT_TRUE(has_uppercase_property(U'\u24b6'));  // circled A: Other_Uppercase
    EXPECT_TRUE(has_uppercase_property(U'\U0001D400'));
    EXPECT_FALSE(has_uppercase_property(U'a'));
    EXPECT_FALSE(has_uppercase_property(U'\u01c5'));  // title case is not upper case
    EXPECT_FALSE(has_uppercase_property(U'1'));

    EXPECT_TRUE(is_grapheme_extend(U'\u0301'));
    EXPECT_TRUE(is_grapheme_extend(U'\u200c'));
    EXPECT_TRUE(is_grapheme_extend(U'\U000E0020'));
    EXPECT_FALSE(is_grapheme_extend(U'e'));
    EXPECT_FALSE(is_grapheme_extend(U'\u00e9'));

    for (char32_t c : {U' ', U'a', U'~', U'\u00e9', U'\u4e2d', U'\U0001F600', U'\u0301'}) {
        EXPECT_TRUE(is_printable(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'\0', U'\n', U'\x7f', U'\u0085', U'\u00a0', U'\u200b', U'\u2028', U'\u2029', U'\u3000',
                       U'\ue000', U'\u0378', U'\U0010FFFF', U'\uFEFF'}) {
        EXPECT_FALSE(is_printable(c)) << static_cast<unsigned>(c);
    }
}

// White_Space characters of every width go from both ends; anything that is not a well-formed
// White_Space character stops the trim and stays, malformed bytes included, however the damaged
// bytes lie against the white space around them.
TEST(Unicode, TrimWhite) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {" \t\n", ""},
        {"  Book One \r\n", "Book One"},
        {"\xC2\xA0\xE3\x80\x80Title\xE2\x80\xA8\xC2\x85", "Title"},  // no-break, ideographic, line separator, NEL
        {"a  b", "a  b"},
        {"\xE2\x80\x8BTitle\xE2\x80\x8B", "\xE2\x80\x8BTitle\xE2\x80\x8B"},  // zero width space is not White_Space
        {" \xFFTitle\x80 ", "\xFFTitle\x80"},
        {" \xE2\x80 ", "\xE2\x80"},  // a truncated sequence stays
        {std::string("\xC0\xA0x\xE0\x80\xA0", 6), std::string("\xC0\xA0x\xE0\x80\xA0", 6)},  // overlong spaces stay
        // A cut sequence right before a whole line separator, and stray continuation bytes after one.
        {"x\xE2\xE2\x80\xA8", "x\xE2"},
        {"\xE2\x80\xA8\x80 ", "\x80"},
        {"\xE2\x80\xA8\x80\xA8", "\x80\xA8"},
        {"a\x80\x80\x80\x80\xC2\x85", "a\x80\x80\x80\x80"},
        {"\xF0\x80\xE2\x80\xA8", "\xF0\x80"},
        {"\xC2\x85\xC2", "\xC2"},
    };
    for (const auto& [in, out] : rows) {
        SCOPED_TRACE(in);
        EXPECT_EQ(trim_white(std::string_view(in)), out);
    }
}

TEST(Unicode, LowerFullMapped) {
    struct Case {
        std::u32string in;
        std::u32string out;
        std::vector<std::uint32_t> source;  // empty: one for one
    };
    const std::vector<Case> cases = {
        {U"", U"", {}},
        {U"Anna \u00c9T\u00c9 \u01c5", U"anna \u00e9t\u00e9 \u01c6", {}},
        {U"\u0130A\u0130", U"i\u0307ai\u0307", {0, 0, 1, 2, 2}},
        {U"x\u0130", U"xi\u0307", {0, 1, 1}},
        {U"\U0001D400\U00010400", U"\U0001D400\U00010428", {}},
        // Final sigma: after a cased letter and not before one, case-ignorable characters skipped.
        {U"\u03a3\u0391\u03a3", U"\u03c3\u03b1\u03c2", {}},
        {U"\u03a3", U"\u03c3", {}},
        {U"A\u03a3.", U"a\u03c2.", {}},
        {U"A\u03a3'B", U"a\u03c3'b", {}},
        {U"A'\u03a3 b", U"a'\u03c2 b", {}},
        {U"1\u03a3", U"1\u03c3", {}},
        // No language rules: I and dotless i keep the default mapping.
        {U"I\u0049\u0131", U"ii\u0131", {}},
    };
    for (const Case& c : cases) {
        const LoweredText lowered = lower_full_mapped(c.in);
        EXPECT_EQ(lowered.chars, c.out);
        EXPECT_EQ(lowered.source, c.source);
        EXPECT_EQ(to_utf8(lowered.chars), lower_full(to_utf8(c.in)));
    }
}

TEST(SplitWords, SplitsExactlyAtIcuWhiteSpace) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::string text = "a";
        append_utf8(c, text);
        text += "b";
        const std::vector<std::string> words = split_words(text);
        if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
            ASSERT_EQ(words, (std::vector<std::string>{"a", "b"})) << "U+" << std::hex << static_cast<int>(c);
        } else {
            ASSERT_EQ(words, std::vector<std::string>{text}) << "U+" << std::hex << static_cast<int>(c);
        }
    }
}

TEST(SplitWords, RunsOfWhiteSpaceAndMalformedBytes) {
    EXPECT_EQ(split_words(" \t\u00a0 "), std::vector<std::string>{});
    EXPECT_EQ(split_words("  Anna-Lena \u3000 O'Brien\n"), (std::vector<std::string>{"Anna-Lena", "O'Brien"}));
    // A damaged byte stays inside its word and never splits.
    EXPECT_EQ(split_words("a\xC2 b\xFF"), (std::vector<std::string>{"a\xC2", "b\xFF"}));
}

}  // namespace
}  // namespace tlw::text_utils
