// The one UTF-8 decoder over valid and malformed sequences, the conversions built on it, and their
// fast ASCII paths checked against a plain step-by-step reading of random text.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "text_utils/ascii.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::text_utils {
namespace {

// Pins down how UTF-8 is decoded and what the conversions make of malformed bytes. The first table
// fixes what decode_utf8 reports for one sequence: code point, length and validity. The slow
// helpers then step through a whole text by adding that length to their offset, so they are only
// as right as the decoder and need a length of at least 1 even for bad bytes. The random test
// compares the library's conversions with these helpers, while the fixed tables cover the results
// that the helpers do not model.
TEST(Utf8Decode, ValidAndMalformedSequences) {
    struct Row {
        const char* name;
        std::string bytes;
        char32_t code_point;  // U+FFFD for malformed
        // A malformed sequence covers its lead and the continuation bytes present, up to the
        // number the lead asks for. E2 82 41 gives 2, because 41 is not a continuation byte, and
        // F5 80 80 80 gives 4. F8 and a lone 80 give 1.
        std::size_t length;
        bool valid;
    };
    const Row rows[] = {
        {"ascii", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2, true},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"smallest two-byte", "\xC2\x80", U'\u0080', 2, true},
        {"smallest three-byte", "\xE0\xA0\x80", U'\u0800', 3, true},
        {"smallest four-byte", "\xF0\x90\x80\x80", U'\U00010000', 4, true},
        {"last before surrogates", "\xED\x9F\xBF", U'\uD7FF', 3, true},
        {"first after surrogates", "\xEE\x80\x80", U'\uE000', 3, true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"only the first sequence", "\xC3\xA9x", U'\u00E9', 2, true},
        {"overlong NUL", std::string("\xC0\x80", 2), U'\uFFFD', 2, false},
        {"overlong two-byte", "\xC1\xBF", U'\uFFFD', 2, false},
        {"overlong three-byte", "\xE0\x80\xAF", U'\uFFFD', 3, false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", U'\uFFFD', 4, false},
        {"high surrogate", "\xED\xA0\x80", U'\uFFFD', 3, false},
        {"low surrogate", "\xED\xBF\xBF", U'\uFFFD', 3, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD', 4, false},
        {"lead F5", "\xF5\x80\x80\x80", U'\uFFFD', 4, false},
        {"lead F8", "\xF8\x88\x80\x80\x80", U'\uFFFD', 1, false},
        {"byte FF", "\xFF", U'\uFFFD', 1, false},
        {"lone continuation", "\x80\x80", U'\uFFFD', 1, false},
        {"truncated at the end", "\xE2\x82", U'\uFFFD', 2, false},
        {"truncated four-byte", "\xF0\x9F\x98", U'\uFFFD', 3, false},
        {"lead alone", "\xC3", U'\uFFFD', 1, false},
        {"cut by ascii",
         "\xE2\x82"
         "A",
         U'\uFFFD', 2, false},
        {"lead before ascii",
         "\xC3"
         "A",
         U'\uFFFD', 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Utf8Char c = decode_utf8(r.bytes, 0);
        EXPECT_EQ(c.code_point, r.code_point);
        EXPECT_EQ(c.length, r.length);
        EXPECT_EQ(c.valid, r.valid);
        // The cut keeps later bytes out of the whole-text check. For "only the first sequence" it
        // leaves C3 A9 without the x.
        EXPECT_EQ(is_valid_utf8(r.bytes.substr(0, r.length)), r.valid);
    }
}

TEST(Utf8Conversions, MalformedInput) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string valid_utf8;  // to_valid_utf8: one U+FFFD per malformed sequence
        std::u32string chars;    // to_chars: one U+FFFD per byte of a malformed sequence
        // UTF-16 code units, or nullopt as soon as a sequence is malformed. A code point above
        // U+FFFF needs two units, so the mixed row gives 1 + 1 + 1 + 2 = 5.
        std::optional<std::size_t> utf16;
    };
    const Row rows[] = {
        {"empty", "", "", U"", 0},
        {"mixed valid", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         U"a\u00E9\u20AC\U0001F600", 5},
        {"truncated inside",
         "a\xE2\x82"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         U"a\uFFFD\uFFFDb", std::nullopt},
        {"overlong", std::string("\xC0\x80", 2), "\xEF\xBF\xBD", U"\uFFFD\uFFFD", std::nullopt},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD", U"\uFFFD\uFFFD\uFFFD", std::nullopt},
        {"past U+10FFFF", "\xF5\x80\x80\x80x", "\xEF\xBF\xBDx", U"\uFFFD\uFFFD\uFFFD\uFFFDx", std::nullopt},
        {"continuations", "\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", U"\uFFFD\uFFFD", std::nullopt},
        {"truncated at the end", "ok\xF0\x9F", "ok\xEF\xBF\xBD", U"ok\uFFFD\uFFFD", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(to_valid_utf8(r.bytes), r.valid_utf8);
        EXPECT_EQ(to_chars(r.bytes), r.chars);
        EXPECT_EQ(utf16_length(r.bytes), r.utf16);
        // The count follows to_chars and not to_valid_utf8: ED A0 80 counts as 3, although it is
        // repaired to a single U+FFFD.
        EXPECT_EQ(code_point_count(r.bytes), r.chars.size());
        EXPECT_TRUE(is_valid_utf8(to_valid_utf8(r.bytes)));
        // Only valid text can make the way back, since U+FFFD no longer tells which bytes it
        // replaced.
        if (r.utf16) {
            EXPECT_EQ(to_utf8(r.chars), r.bytes);
        }
    }
}

// Reads one sequence at a time, with no ASCII shortcut.
std::string slow_valid_utf8(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = decode_utf8(text, at);
        if (c.valid)
            out.append(text.substr(at, c.length));
        else
            append_utf8(U'\uFFFD', out);
        at += c.length;
    }
    return out;
}

// Gives up at the first malformed sequence, so a result also means that the whole text is valid.
// The random test uses has_value() in that way to check is_valid_utf8.
std::optional<std::size_t> slow_utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = decode_utf8(text, at);
        if (!c.valid) return std::nullopt;
        units += c.code_point > 0xFFFF ? 2 : 1;
        at += c.length;
    }
    return units;
}

TEST(Utf8Conversions, FastPathsMatchStepByStepReading) {
    // Runs of ASCII long and short, so that malformed and multi-byte sequences fall at every offset
    // of the eight-byte words, in texts mostly valid and sometimes not.
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\xA0\x80",    "\xC0\xAF",
                                  "\x80",     "\xFF",         "\xE2\x82",         "\xF4\x90\x80\x80"};
    // The fixed seed repeats the same texts on each run of a build, so a mismatch can be
    // reproduced.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int parts = static_cast<int>(rng() % 8);
        for (int p = 0; p < parts; ++p) {
            // A run has 0 to 19 letters, so it can be empty or fill two eight-byte words. C++
            // leaves the order of the two rng() calls open, so another compiler may build other
            // texts.
            text.append(rng() % 20, static_cast<char>('a' + rng() % 26));
            // The first three pieces are valid, which keeps even rounds valid throughout; odd
            // rounds draw from all nine. With an empty run between them pieces can also join: E2
            // 82 followed by 80 reads as one valid character.
            if (rng() % 3 == 0) text += pieces[rng() % (round % 2 == 0 ? 3 : std::size(pieces))];
        }
        SCOPED_TRACE(text);
        ASSERT_EQ(to_valid_utf8(text), slow_valid_utf8(text));
        ASSERT_EQ(utf16_length(text), slow_utf16_length(text));
        ASSERT_EQ(is_valid_utf8(text), slow_utf16_length(text).has_value());
        ASSERT_EQ(code_point_count(text), to_chars(text).size());
    }
}

// The signs @ [ ` { lie directly beside the ranges A-Z and a-z, so a bound that is off by one
// shows here. Bytes from 80 up must stay as they are, or the multi-byte characters they belong to
// would change.
TEST(AsciiLower, OnlyAsciiCapitalsChange) {
    EXPECT_EQ(ascii_lower("Content-Type: TEXT/Html; @[`{"), "content-type: text/html; @[`{");
    EXPECT_EQ(ascii_lower("\xC3\x84\xC3\x96 \xC3\xA4"), "\xC3\x84\xC3\x96 \xC3\xA4");
    EXPECT_EQ(ascii_lower('Z'), 'z');
    EXPECT_EQ(ascii_lower('\xC4'), '\xC4');
}

}  // namespace
}  // namespace tlw::text_utils
