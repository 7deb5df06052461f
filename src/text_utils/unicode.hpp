#pragma once
// Character classes shared by the word, dialogue and sentence rules, the chapter readers and the
// stores that trim titles. Positions elsewhere count Unicode scalar values, so text is turned into
// a sequence of code points once (utf8.hpp) and scanned.
#include <string_view>

namespace tlw::text_utils {

/// True for a character with the Unicode property Alphabetic.
bool is_letter(char32_t c);
/// True for a character of general category Nd, Nl or No.
bool is_digit(char32_t c);
/// True for a character with the Unicode property White_Space.
bool is_white_space(char32_t c);
/// True for the ASCII capitals and for characters from U+00C0 on with the property Uppercase.
bool is_upper(char32_t c);
/// The simple lower-case mapping of a character.
char32_t to_lower(char32_t c);

/// The run without White_Space characters at either end.
std::u32string_view trim_white(std::u32string_view chars);

}  // namespace tlw::text_utils
