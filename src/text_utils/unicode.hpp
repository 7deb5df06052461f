#pragma once
// Character classes shared by the word, dialogue and sentence rules, the chapter readers and the
// stores that trim titles. Positions elsewhere count Unicode scalar values, so text is turned into
// a sequence of code points once (utf8.hpp) and scanned.
#include <string>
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
/// True for a character with the Unicode property Lowercase.
bool is_lower(char32_t c);
/// The simple lower-case mapping of a character.
char32_t to_lower(char32_t c);

/// The run without White_Space characters at either end.
std::u32string_view trim_white(std::u32string_view chars);
/// The UTF-8 text without White_Space characters at either end.
std::string_view trim_white(std::string_view utf8);

/// The full Unicode lower case of UTF-8 text (root locale: one character may become several, final
/// sigma is handled, the byte length may change). Invalid sequences come out as U+FFFD.
std::string lower_full(std::string_view utf8);
/// The full Unicode upper case of UTF-8 text (root locale: "ß" becomes "SS", the byte length may
/// change). Invalid sequences come out as U+FFFD.
std::string upper_full(std::string_view utf8);

}  // namespace tlw::text_utils
