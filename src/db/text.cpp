#include "db/text.hpp"

#include <cstddef>

#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::db {
namespace {

// Byte length of the White_Space character at `at`, or 0 when another character or a malformed
// sequence stands there.
std::size_t white_space_length(std::string_view text, std::size_t at) {
    const text_utils::Utf8Char c = text_utils::decode_utf8(text, at);
    return c.valid && text_utils::is_white_space(c.code_point) ? c.length : 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = white_space_length(text, begin);
        if (n == 0) {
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
        if (white_space_length(text, start) != end - start) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace tlw::db
