// Trimming stored text: White_Space characters of every width go from both ends; anything that is
// not a well-formed White_Space character stops the trim and stays, malformed bytes included.
#include <gtest/gtest.h>

#include <string>

#include "db/text.hpp"

namespace tlw::db {
namespace {

TEST(DbText, TrimWhiteSpace) {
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
    };
    for (const auto& [in, out] : rows) {
        SCOPED_TRACE(in);
        EXPECT_EQ(trim_white_space(in), out);
    }
}

}  // namespace
}  // namespace tlw::db
