#pragma once
// Character classes and UTF-8 conversion shared by the word, dialogue and sentence rules and by
// the chapter readers. Positions elsewhere count Unicode scalar values, so text is turned into
// a sequence of code points once and scanned.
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
/// The simple lower-case mapping of a character.
char32_t to_lower(char32_t c);

/// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string to_chars(std::string_view utf8);
/// Appends one code point as UTF-8.
void append_utf8(char32_t c, std::string& out);
/// UTF-8 of a run of code points.
std::string to_utf8(std::u32string_view chars);
/// The run without White_Space characters at either end.
std::u32string_view trim_white(std::u32string_view chars);

}  // namespace tlw::text_utils
