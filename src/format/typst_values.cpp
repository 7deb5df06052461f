/*
 * Writes numbers and strings as Typst source, and decides which setting strings may stand in it as
 * bare code. The checkers accept a small fixed grammar. Text that fails it is quoted as a string
 * literal by the alignment and length writers, while the text size writer returns nullopt so that
 * its caller can leave the size out. The functions share no state and can be called in any order.
 */
#include "format/typst_values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tlw::format {

std::string fmt_num(double value) {
    if (value == 0) value = 0;  // -0 prints as 0
    // Fixed notation without a precision gives the shortest form that reads back to the same
    // double; 1e21 needs 22 digits, the smallest subnormal a little over 1000 characters.
    std::array<char, 1100> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (res.ec != std::errc()) return "0";
    return std::string(buf.data(), res.ptr);
}

// Halves round away from zero, so 2.5 gives "3" and -2.5 gives "-3"; -0.4 rounds to -0, which
// fmt_num prints as "0".
std::string fmt_rounded(double value) { return fmt_num(std::round(value)); }

std::string fmt_fixed4(double value) {
    // The largest double has 309 digits before the point; with sign, point and four decimals that
    // is 315 characters.
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 4);
    if (res.ec != std::errc()) return "0.0000";
    return std::string(buf.data(), res.ptr);
}

// Escaping the backslash as well as the quote matters: otherwise a backslash at the end of the
// text would escape the closing quote.
std::string typst_string_body(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

std::string typst_string(std::string_view text) { return "\"" + typst_string_body(text) + "\""; }

namespace {

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool is_align_word(std::string_view w) {
    static constexpr std::string_view kWords[] = {"left", "center", "right",   "start",
                                                  "end",  "top",    "horizon", "bottom"};
    for (auto k : kWords) {
        if (w == k) return true;
    }
    return false;
}

// At least one digit is required, so "-.5" passes while "-", "." and "1e3" fail.
bool is_decimal(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    bool digits = false;
    bool dot = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

bool is_typst_alignment(std::string_view text) {
    if (text.empty()) return false;
    while (true) {
        auto plus = text.find('+');
        auto word = trim_spaces(text.substr(0, plus));
        // An empty word is no alignment word, so "top + left" passes but "top+" fails.
        if (!is_align_word(word)) return false;
        if (plus == std::string_view::npos) return true;
        text.remove_prefix(plus + 1);
    }
}

bool is_typst_length(std::string_view text) {
    if (text == "auto") return true;
    static constexpr std::string_view kUnits[] = {"pt", "mm", "cm", "in", "em", "%"};
    for (auto unit : kUnits) {
        // No unit is the ending of another, so the first match decides; a bare "pt" has no number
        // and is refused.
        if (text.size() > unit.size() && text.ends_with(unit)) {
            return is_decimal(text.substr(0, text.size() - unit.size()));
        }
    }
    return false;
}

bool is_hex_colour(std::string_view text) {
    // Only the six-digit form passes; "#fff" is refused.
    if (text.size() != 7 || text[0] != '#') return false;
    for (char c : text.substr(1)) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

std::optional<std::string> typst_text_size(std::string_view text) {
    struct Unit {
        std::string_view name;
        double points;  // one of it in points; 0 for em, which scales with the text around it
    };
    static constexpr Unit kUnits[] = {{"pt", 1}, {"mm", 72 / 25.4}, {"cm", 72 / 2.54}, {"in", 72}, {"em", 0}};
    text = trim_spaces(text);
    for (const Unit& unit : kUnits) {
        if (text.size() <= unit.name.size() || !text.ends_with(unit.name)) continue;
        const std::string_view digits = text.substr(0, text.size() - unit.name.size());
        if (!is_decimal(digits)) return std::nullopt;
        double value = 0;
        auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
        // Zero and negative sizes are refused here, not raised to the minimum by the clamps below.
        if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
        // An em size has no fixed point value, so it gets its own bounds: "30em" becomes "18em".
        if (unit.points == 0) {
            value = std::clamp(value, 0.2, 18.0);
        } else {
            // The point limits are divided into the written unit, so the result keeps that unit:
            // for "in", each limit is divided by 72.
            value = std::clamp(value, kMinTextSizePt / unit.points, kMaxTextSizePt / unit.points);
        }
        return fmt_num(value) + std::string(unit.name);
    }
    return std::nullopt;
}

std::string typst_alignment(std::string_view text) {
    return is_typst_alignment(text) ? std::string(text) : typst_string(text);
}

std::string typst_length(std::string_view text) {
    return is_typst_length(text) ? std::string(text) : typst_string(text);
}

}  // namespace tlw::format
