// Dialogue ranges: the quotations of a text as character ranges, and the diagnostic view of how the
// dialogue finder sees the text around one position.
#include <algorithm>
#include <cstdio>

#include "analysis/analysis.hpp"
#include "text_utils/text_utils.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

std::vector<DialogueRange> dialogue_ranges(std::string_view text) {
    std::vector<DialogueRange> out;
    for (const text_utils::DialogueSpan& d : text_utils::extract_dialogue(text)) out.push_back({d.start, d.end});
    return out;
}

namespace {

// "57:U+201C(“)": index, code point in upper-case hex of at least four digits, the character.
std::string char_code(std::uint64_t index, char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    std::string out = std::to_string(index) + ":U+" + hex + "(";
    text_utils::append_utf8(c, out);
    out += ")";
    return out;
}

// Characters [begin, end) of `chars`, both clamped to its length.
std::u32string_view slice(std::u32string_view chars, std::uint64_t begin, std::uint64_t end) {
    begin = std::min<std::uint64_t>(begin, chars.size());
    end = std::clamp<std::uint64_t>(end, begin, chars.size());
    return chars.substr(begin, end - begin);
}

std::uint64_t minus(std::uint64_t pos, std::uint64_t d) { return pos > d ? pos - d : 0; }
// Saturating, so a position near the top of the range reaches no further than it.
std::uint64_t plus(std::uint64_t pos, std::uint64_t d) { return pos > UINT64_MAX - d ? UINT64_MAX : pos + d; }

}  // namespace

json dialogue_report(std::string_view text, std::uint64_t pos) {
    const std::u32string chars = text_utils::to_chars(text);
    const auto spans = text_utils::extract_dialogue(text);

    json codes = json::array();
    const std::uint64_t code_begin = minus(pos, 20);
    const std::u32string_view code_chars = slice(chars, code_begin, plus(pos, 20));
    for (std::size_t i = 0; i < code_chars.size(); ++i) codes.push_back(char_code(code_begin + i, code_chars[i]));

    bool inside = false;
    json nearby = json::array();
    const std::uint64_t near_begin = minus(pos, 200);
    for (const text_utils::DialogueSpan& d : spans) {
        if (d.start <= pos && pos < d.end) inside = true;
        if (d.end > near_begin && d.start < plus(pos, 200)) {
            const std::u32string quoted = text_utils::to_chars(d.text);
            const std::string shown = quoted.size() > 80 ? first_chars(d.text, 77) + "..." : d.text;
            nearby.push_back(json{{"end", d.end}, {"start", d.start}, {"text", shown}});
        }
    }

    return json{{"char_codes", std::move(codes)},
                {"context", text_utils::to_utf8(slice(chars, minus(pos, 100), plus(pos, 100)))},
                {"inside_dialogue", inside},
                {"nearby_spans", std::move(nearby)},
                {"position", pos},
                {"total_spans_in_chapter", static_cast<std::uint64_t>(spans.size())}};
}

}  // namespace tlw::analysis
