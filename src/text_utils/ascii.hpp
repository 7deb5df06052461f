#pragma once
// ASCII case for machine text: file endings, header names, media types, markup tags. Only A..Z
// change, whatever the locale of the process, so the bytes of UTF-8 text pass through untouched.
#include <string>
#include <string_view>

namespace tlw::text_utils {

/// The lower case of A..Z; any other byte as it is.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// The text with A..Z lower-cased.
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace tlw::text_utils
