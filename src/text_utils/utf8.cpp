/*
 * Walks UTF-8 text from front to back with a single decoder and turns it into lengths, a validity
 * answer, repaired text or code points. The measuring and repairing loops share one shape:
 * skip_ascii passes the plain bytes, the loop accounts for that run, and decode_utf8 takes the
 * sequence that stopped it. A decoded sequence is at least one byte long, so the loops always
 * advance. They differ in how they treat malformed input: utf16_length gives up, to_valid_utf8
 * writes one mark per sequence, and code_point_count and to_chars count per byte.
 */
#include "text_utils/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace tlw::text_utils {
namespace {

// Position of the first byte at or after `at` that is not ASCII, or the text's size. ASCII is the
// common case of every text here, so it is taken eight bytes at a time.
std::size_t skip_ascii(std::string_view text, std::size_t at) {
    // `at` must not exceed the size, or the unsigned subtraction would wrap to a huge number.
    while (text.size() - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        // A set top bit in any of the eight bytes ends the fast loop; the byte loop below then
        // finds which one, and also handles a tail shorter than eight.
        if (word & 0x8080808080808080ull) break;
        at += 8;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Utf8Char decode_utf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return Utf8Char{lead, 1, true};
    // Stray continuation bytes (80..BF) and F8..FF match no pattern and give 0.
    const std::size_t n = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (n == 0) return Utf8Char{U'\uFFFD', 1, false};
    char32_t cp = n == 2 ? (lead & 0x1F) : n == 3 ? (lead & 0x0F) : (lead & 0x07);
    std::size_t k = 1;
    // Stops before a byte that cannot continue the sequence, leaving it for the next call: E2 82
    // 41 takes two bytes as malformed, and 41 is then read as "A".
    for (; k < n && at + k < text.size(); ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if (!is_continuation(b)) break;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (k < n) return Utf8Char{U'\uFFFD', k, false};
    // C0 80 decodes to 0, which one byte could hold, so it is refused.
    const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return Utf8Char{U'\uFFFD', n, false};
    return Utf8Char{cp, n, true};
}

bool is_valid_utf8(std::string_view text) { return utf16_length(text).has_value(); }

std::optional<std::size_t> utf16_length(std::string_view text) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t ascii_end = skip_ascii(text, at);
        units += ascii_end - at;
        at = ascii_end;
        if (at == text.size()) return units;
        const Utf8Char c = decode_utf8(text, at);
        if (!c.valid) return std::nullopt;
        // Four bytes mean a code point above U+FFFF, which UTF-16 writes as a surrogate pair.
        units += c.length == 4 ? 2 : 1;
        at += c.length;
    }
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t ascii_end = skip_ascii(text, at);
        count += ascii_end - at;
        at = ascii_end;
        if (at == text.size()) return count;
        const Utf8Char c = decode_utf8(text, at);
        count += c.valid ? 1 : c.length;
        at += c.length;
    }
}

std::string to_valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t ascii_end = skip_ascii(text, at);
        out.append(text, at, ascii_end - at);
        at = ascii_end;
        if (at == text.size()) return out;
        const Utf8Char c = decode_utf8(text, at);
        if (c.valid)
            out.append(text, at, c.length);
        else
            append_utf8(U'\uFFFD', out);
        at += c.length;
    }
}

std::u32string to_chars(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char c = decode_utf8(utf8, at);
        out.push_back(c.code_point);
        // Steps one byte past a bad lead, not c.length: the continuation bytes left behind then
        // fail on their own, so E2 82 gives two U+FFFD, matching code_point_count.
        at += c.valid ? c.length : 1;
    }
    return out;
}

void append_utf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string to_utf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) append_utf8(c, out);
    return out;
}

}  // namespace tlw::text_utils
