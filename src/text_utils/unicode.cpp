#include "text_utils/unicode.hpp"

#include <unicode/uchar.h>

#include "text_utils/ascii.hpp"

namespace tlw::text_utils {

bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_upper(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

char32_t to_lower(char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

std::u32string_view trim_white(std::u32string_view chars) {
    size_t b = 0;
    size_t e = chars.size();
    while (b < e && is_white_space(chars[b])) ++b;
    while (e > b && is_white_space(chars[e - 1])) --e;
    return chars.substr(b, e - b);
}

}  // namespace tlw::text_utils
