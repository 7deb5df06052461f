// The word-level helpers the word analyses share: the context snippet and the tokenizer of weak words
// and adverbs.
#include "analysis/analysis.hpp"
#include "scanner/window.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

std::string context_snippet(std::u32string_view chars, std::size_t start, std::size_t end, std::size_t radius) {
    const scanner::Window w = scanner::cut_window(chars, start, end, {radius, radius});
    return text_utils::to_utf8(chars.substr(w.begin, w.end - w.begin));
}

namespace {

bool is_token_char(char32_t c) {
    return c == U'\'' || c == U'\u2019' || text_utils::is_letter(c) || text_utils::is_digit(c);
}

}  // namespace

std::vector<Token> tokenize_with_positions(std::u32string_view chars, std::uint64_t base) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!is_token_char(chars[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        bool ascii = true;
        while (i < chars.size() && is_token_char(chars[i])) {
            ascii = ascii && chars[i] < 0x80;
            ++i;
        }
        const std::u32string_view run = chars.substr(start, i - start);
        Token t;
        t.text = text_utils::to_utf8(run);
        if (ascii) {
            t.lower = t.text;
            for (char& c : t.lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        } else {
            t.lower = text_utils::to_utf8(text_utils::lower_full_mapped(run).chars);
        }
        t.position = base + start;
        t.length = run.size();
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace tlw::analysis
