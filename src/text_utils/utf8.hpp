#pragma once
// UTF-8 in and out for the whole system: one decoder, and on it strict validation, lengths in
// UTF-16 units and in code points, and the lossy conversions. Well-formed means what the standard
// means: no overlong forms, no surrogates, nothing past U+10FFFF, no truncated sequences. Readers
// of outside text choose between refusing malformed input (the validators) and replacing it with
// U+FFFD (the lossy conversions); each lossy conversion says how much of a malformed sequence one
// U+FFFD stands for.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tlw::text_utils {

/// The sequence that starts at one position of UTF-8 text.
struct Utf8Char {
    char32_t code_point = 0;  // U+FFFD when malformed
    std::size_t length = 0;   // bytes taken, at least 1
    bool valid = false;
};

/// Decodes the sequence at `at` (`at < text.size()`). A malformed sequence takes its lead byte and
/// the continuation bytes that follow it, up to the length that the lead byte announces (C0..DF two
/// bytes, E0..EF three, F0..F7 four); a byte that announces no sequence takes itself.
Utf8Char decode_utf8(std::string_view text, std::size_t at);

/// Byte length of the sequence that starts with this lead byte, for text known to be well-formed.
inline std::size_t utf8_sequence_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

/// True when the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

/// Length of well-formed UTF-8 in UTF-16 code units; none for malformed text.
std::optional<std::size_t> utf16_length(std::string_view text);

/// Length in characters (code points), as `to_chars` counts them: each byte of a malformed
/// sequence is one character. The measure of every limit that a message states in characters.
std::size_t code_point_count(std::string_view text);

/// Well-formed UTF-8 of any bytes: each malformed sequence (as `decode_utf8` delimits it) becomes
/// one U+FFFD.
std::string to_valid_utf8(std::string_view text);

/// The code points of UTF-8 text; each byte of a malformed sequence reads as one U+FFFD, so every
/// position in the text counts a damaged byte as one character.
std::u32string to_chars(std::string_view utf8);

/// Appends one code point as UTF-8.
void append_utf8(char32_t c, std::string& out);

/// UTF-8 of a run of code points.
std::string to_utf8(std::u32string_view chars);

}  // namespace tlw::text_utils
