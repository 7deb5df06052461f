// Case mapping and case classes over the whole of Unicode, not only ASCII.
#include <gtest/gtest.h>

#include "text_utils/unicode.hpp"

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

}  // namespace
}  // namespace tlw::text_utils
