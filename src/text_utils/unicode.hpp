#pragma once
// Character classes shared by the word, dialogue and sentence rules, the chapter readers and the
// stores that trim titles. Positions elsewhere count Unicode scalar values, so text is turned into
// a sequence of code points once (utf8.hpp) and scanned.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
/// True for a character with the Unicode property Uppercase (all of it, unlike `is_upper`).
bool has_uppercase_property(char32_t c);
/// True for a character with the Unicode property Grapheme_Extend (combining marks and the like).
bool is_grapheme_extend(char32_t c);
/// False for the characters a diagnostic text shows escaped: general categories Cc, Cf, Co, Cs,
/// Cn, Zl, Zp and Zs other than U+0020.
bool is_printable(char32_t c);
/// The simple lower-case mapping of a character.
char32_t to_lower(char32_t c);

/// The run without White_Space characters at either end.
std::u32string_view trim_white(std::u32string_view chars);
/// The UTF-8 text without White_Space characters at either end (stored titles and setting values
/// are trimmed with it). Only a well-formed White_Space character is trimmed: malformed bytes,
/// overlong forms of a space included, stop the trim and stay as they are.
std::string_view trim_white(std::string_view utf8);
/// The words of `text` between runs of White_Space, in order; malformed bytes stay inside words.
std::vector<std::string> split_words(std::string_view text);

/// The full Unicode lower case of UTF-8 text (root locale: one character may become several, final
/// sigma is handled, the byte length may change). Invalid sequences come out as U+FFFD.
std::string lower_full(std::string_view utf8);
/// The full Unicode upper case of UTF-8 text (root locale: "ß" becomes "SS", the byte length may
/// change). Invalid sequences come out as U+FFFD.
std::string upper_full(std::string_view utf8);

/// Text in full lower case with the way back: `source[i]` is the offset in the original of the
/// character that `chars[i]` came from. Every character lowers to at least one, so when the lengths
/// are equal each lowers to exactly one and `source` is left empty (`source_of` is the identity).
struct LoweredText {
    std::u32string chars;
    std::vector<std::uint32_t> source;

    std::size_t source_of(std::size_t i) const { return source.empty() ? i : source[i]; }
};

/// The full default lower case of a run of characters: Unicode's own mapping with the
/// unconditional SpecialCasing entries (U+0130 gives "i" and U+0307) and the Final_Sigma rule for
/// U+03A3, and no language rules. Agrees with `lower_full` on well-formed text.
LoweredText lower_full_mapped(std::u32string_view chars);

}  // namespace tlw::text_utils
