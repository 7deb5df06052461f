// Entity words: the split into words checked against ICU's White_Space property for every code point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <vector>

#include "db/entities.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::db {
namespace {

TEST(EntityWords, SplitsExactlyAtIcuWhiteSpace) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::string text = "a";
        text_utils::append_utf8(c, text);
        text += "b";
        const std::vector<std::string> words = split_words(text);
        if (u_isUWhiteSpace(static_cast<UChar32>(c))) {
            ASSERT_EQ(words, (std::vector<std::string>{"a", "b"})) << "U+" << std::hex << static_cast<int>(c);
        } else {
            ASSERT_EQ(words, std::vector<std::string>{text}) << "U+" << std::hex << static_cast<int>(c);
        }
    }
}

TEST(EntityWords, RunsOfWhiteSpaceAndMalformedBytes) {
    EXPECT_EQ(split_words(" \t\u00a0 "), std::vector<std::string>{});
    EXPECT_EQ(split_words("  Anna-Lena \u3000 O'Brien\n"), (std::vector<std::string>{"Anna-Lena", "O'Brien"}));
    // A damaged byte stays inside its word and never splits.
    EXPECT_EQ(split_words("a\xC2 b\xFF"), (std::vector<std::string>{"a\xC2", "b\xFF"}));
}

}  // namespace
}  // namespace tlw::db
