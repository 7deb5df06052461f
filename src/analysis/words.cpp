// The word-level helpers the word analyses share: the context snippet and the tokenizer of weak words
// and adverbs.
#include <algorithm>

#include "analysis/analysis.hpp"
#include "scanner/window.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::analysis {

// Builds chars_ and offsets_ in step: the byte offset of character k is offsets_[k]. utf8_ only
// views the caller's bytes, so they must outlive this object.
IndexedText::IndexedText(std::string_view utf8) : utf8_(utf8) {
    chars_.reserve(utf8.size());
    offsets_.reserve(utf8.size() + 1);
    bool valid = true;
    for (std::size_t at = 0; at < utf8.size();) {
        const text_utils::Utf8Char c = text_utils::decode_utf8(utf8, at);
        chars_.push_back(c.code_point);
        offsets_.push_back(static_cast<std::uint32_t>(at));
        valid = valid && c.valid;
        // An undecodable byte becomes one character by itself, and decoding resumes at the next
        // byte.
        at += c.valid ? c.length : 1;
    }
    // One extra offset marks the end, so a slice reaching the last character needs no special
    // case.
    offsets_.push_back(static_cast<std::uint32_t>(utf8.size()));
    // Bytes can be copied only where each character is its own bytes; texts above 4 GB never occur.
    if (!valid || utf8.size() > UINT32_MAX) offsets_.clear();
}

// Out-of-range bounds are clamped, giving a shorter or empty string. With offsets the original
// bytes are copied: "aéb" has offsets 0, 1, 3, 4, so slice(1, 2) copies bytes 1 and 2. Without
// them the characters are encoded again.
std::string IndexedText::slice(std::size_t begin, std::size_t end) const {
    end = std::min(end, chars_.size());
    begin = std::min(begin, end);
    if (offsets_.empty()) return text_utils::to_utf8(std::u32string_view(chars_).substr(begin, end - begin));
    return std::string(utf8_.substr(offsets_[begin], offsets_[end] - offsets_[begin]));
}

std::string context_snippet(const IndexedText& text, std::size_t start, std::size_t end, std::size_t radius) {
    const scanner::Window w = scanner::cut_window(text.chars(), start, end, {radius, radius});
    return text.slice(w.begin, w.end);
}

namespace {

bool is_token_char(char32_t c) {
    return c == U'\'' || c == U'\u2019' || text_utils::is_letter(c) || text_utils::is_digit(c);
}

}  // namespace

// Cuts the text into maximal runs of token characters. Positions and lengths count characters, and
// `base` shifts the positions for text that starts inside a larger one.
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
        // A pure ASCII run is lowered in place, which spares it the Unicode mapping.
        if (ascii) {
            t.lower = t.text;
            for (char& c : t.lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        } else {
            t.lower = text_utils::to_utf8(text_utils::lower_full_mapped(run).chars);
        }
        t.position = base + start;
        // This is the length as written; the lowered form may have a different number of
        // characters.
        t.length = run.size();
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace tlw::analysis
