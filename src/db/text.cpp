#include "db/text.hpp"

#include <cstddef>

namespace tlw::db {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence starting at `i` and its code point; 0 when malformed.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& out) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return 0;
    }
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont >> 6) != 0x2) {
            return 0;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    out = c;
    return n;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c = 0;
        std::size_t n = decode_at(text, begin, c);
        if (n == 0 || !is_white_space(c)) {
            break;
        }
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last sequence.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) >> 6) == 0x2 && end - start < 4) {
            --start;
        }
        char32_t c = 0;
        std::size_t n = decode_at(text, start, c);
        if (n != end - start || !is_white_space(c)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        std::size_t n = decode_at(text, i, c);
        // Overlong forms, surrogates and values past U+10FFFF are not well-formed.
        if (n == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || (n == 2 && c < 0x80) || (n == 3 && c < 0x800) ||
            (n == 4 && c < 0x10000)) {
            return false;
        }
        i += n;
    }
    return true;
}

}  // namespace tlw::db
