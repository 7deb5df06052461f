/*
 * Converts between decimal text and 64-bit integers, refusing any text that is not a number from
 * end to end.
 */
#include "text_utils/numbers.hpp"

#include <charconv>

namespace tlw::text_utils {

std::optional<std::int64_t> parse_int64(std::string_view text, Sign sign) {
    bool plus = false;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Remembered because, once the "+" is removed, "+-5" would look like an ordinary "-5".
        plus = true;
    }
    // from_chars reads the "-" itself, and no sign after a "+".
    if (!text.empty() && text.front() == '-' && (plus || sign == Sign::PlusOnly)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflow shows up in `ec`, while trailing characters show up only in `end`: "12a" parses
    // as 12 and stops before the "a", so both tests are needed.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> parse_uint64(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars refuses a "-" for an unsigned type, and a second sign.
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string grouped_digits(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 2500000 has 6 left at index
        // 1 and 3 left at index 4, giving "2,500,000". The test on i keeps "999" from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace tlw::text_utils
