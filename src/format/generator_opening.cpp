// The opening paragraph of a chapter, or of a scene after a break: an enlarged first letter set
// beside the first lines (the drop-cap package), a lead-in of its first words in small capitals,
// or both; with joining on, the paragraphs that follow flow into the drop cap's body.
#include "format/generator_context.hpp"
#include "format/heading_element.hpp"
#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::format::detail {

namespace {

// A paragraph's text as characters, counted as the span splitter counts them; a hard break stands
// as white space of its own length, so that it neither counts as a word nor becomes a cap.
std::u32string paragraph_chars(const std::vector<FmtSpan>& spans) {
    std::u32string out;
    for (const auto& span : spans) {
        const bool hard_break = span.text == ydoc::kHardBreakText;
        for (std::size_t b = 0; b < span.text.size();) {
            const auto c = text_utils::decode_utf8(span.text, b);
            out += hard_break ? U' ' : c.code_point;
            b += c.length;
        }
    }
    return out;
}

std::size_t word_count(std::u32string_view chars) {
    std::size_t words = 0;
    bool in_word = false;
    for (char32_t c : chars) {
        const bool white = text_utils::is_white_space(c);
        if (!white && !in_word) ++words;
        in_word = !white;
    }
    return words;
}

bool is_quote_mark(char32_t c) {
    switch (c) {
        case U'"':
        case U'\'':
        case U'\u00AB':
        case U'\u00BB':
        case U'\u2018':
        case U'\u2019':
        case U'\u201C':
        case U'\u201D': return true;
        default: return false;
    }
}

// The character position where a lead-in of `words` words ends: at the white space after the last
// of them, or at the end of the text.
std::size_t lead_in_end(std::u32string_view chars, std::int64_t words) {
    if (words < 0) return chars.size();
    std::int64_t seen = 0;
    bool in_word = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const bool white = text_utils::is_white_space(chars[i]);
        if (white && in_word && seen == words) return i;
        if (!white && !in_word) ++seen;
        in_word = !white;
    }
    return chars.size();
}

// The small-caps lead-in: the spans' plain text in emulated small capitals (their own formatting is
// not kept); hard breaks stay line breaks.
std::string small_caps_markup(const std::vector<FmtSpan>& spans) {
    std::string out;
    std::string run;
    for (const auto& span : spans) {
        if (span.text == ydoc::kHardBreakText) {
            out += emulate_small_caps(run);
            run.clear();
            out += ydoc::kHardBreakText;
        } else {
            run += span.text;
        }
    }
    out += emulate_small_caps(run);
    return out;
}

bool is_blank_paragraph(const ydoc::ChapterBlock& block) {
    for (const auto& span : block.spans) {
        if (span.text == ydoc::kHardBreakText) continue;
        if (!text_utils::trim_white(std::string_view(span.text)).empty()) return false;
    }
    return true;
}

}  // namespace

std::size_t write_opening_paragraph(Context& ctx, const std::vector<ydoc::ChapterBlock>& blocks, std::size_t index) {
    const ParagraphSettings& p = ctx.settings.paragraph;
    const auto& spans = blocks[index].spans;
    const bool enabled = p.drop_cap_enabled;
    const std::int64_t lines = p.drop_cap_lines;
    const bool active = enabled && lines != 0;
    const bool joining = enabled && p.drop_cap_continue;
    const bool ignore_indent = p.drop_cap_ignore_indent;
    const std::u32string chars = paragraph_chars(spans);

    // Step 1: the paragraphs that join the cap's body.
    std::vector<const ydoc::ChapterBlock*> joined;
    std::size_t next = index + 1;
    if (joining) {
        std::size_t words = word_count(chars);
        for (; next < blocks.size(); ++next) {
            const auto& block = blocks[next];
            if (block.kind == ydoc::ChapterBlock::Kind::Separator) break;
            if (!is_blank_paragraph(block)) {
                joined.push_back(&block);
                words += word_count(paragraph_chars(block.spans));
            }
            if (ignore_indent && static_cast<double>(words) >= 12.0 * static_cast<double>(lines)) {
                ++next;
                break;
            }
        }
    }

    // A paragraph with many characters in long words is broken into lines first-fit (see
    // needs_first_fit_lines), the cap's joined paragraphs with it.
    bool first_fit = needs_first_fit_lines(spans);
    for (const auto* block : joined) first_fit = first_fit || needs_first_fit_lines(block->spans);
    const std::string unindented =
        first_fit ? "#par(first-line-indent: 0em, linebreaks: \"simple\")[" : "#par(first-line-indent: 0em)[";

    auto plain_unindented = [&] {
        ctx.body += unindented;
        append_spans_typst(ctx.body, spans);
        ctx.body += "]\n\n";
        return index + 1;
    };

    // Step 2: the cap and where the rest of the paragraph begins.
    std::u32string cap;
    std::size_t split = 0;
    if (active && !chars.empty()) {
        const std::string& mode = p.drop_cap_quote_mode;
        if (!is_quote_mark(chars[0]) || mode == "first_char") {
            cap = chars.substr(0, 1);
        } else if (mode == "both_together") {
            cap = chars.substr(0, 2);
        } else if (mode == "disable_on_dialogue") {
            return plain_unindented();
        } else {
            std::size_t i = 0;
            while (i < chars.size() && !text_utils::is_letter(chars[i])) ++i;
            if (i == chars.size()) return plain_unindented();
            cap = chars.substr(i, 1);
            split = i;  // the characters before the letter are left out with it
        }
        split += cap.size();
    }

    // Steps 3 and 4: the rest, with its lead-in.
    std::vector<FmtSpan> rest = split > 0 ? split_spans_at(spans, split).second : spans;
    std::string body;
    const std::int64_t lead_words = p.small_caps_words;
    if (p.small_caps_enabled && !rest.empty() && lead_words != 0) {
        const std::u32string rest_chars = paragraph_chars(rest);
        auto [lead, remainder] = split_spans_at(rest, lead_in_end(rest_chars, lead_words));
        body = small_caps_markup(lead);
        append_spans_typst(body, remainder);
    } else {
        append_spans_typst(body, rest);
    }

    if (!active || cap.empty()) {
        // Step 6: a lead-in alone; the blocks walked over are written as usual.
        ctx.body += unindented + body + "]\n\n";
        return index + 1;
    }

    // Step 5: the drop cap with the joined paragraphs.
    std::string options = "height: " + std::to_string(lines) + ", gap: 4pt";
    if (const std::string& font = p.drop_cap_font; !font.empty()) {
        options += ", font: \"" + escape_typst_in_string(font) + "\"";
    }
    // A colour that is not "#" and six hex digits still goes in as a string, never as code: the
    // engine reports it as a colour it cannot read.
    if (const std::string& colour = p.drop_cap_color; !colour.empty() && colour != "#000000") {
        options += ", fill: rgb(" + typst_string(colour) + ")";
    }
    for (const auto* block : joined) {
        body += "\n\n";
        append_spans_typst(body, block->spans);
    }
    std::string dropcap = "#dropcap(" + options + ")[" + escape_typst(text_utils::to_utf8(cap)) + "][" + body + "]\n\n";
    const bool unindent = joining && ignore_indent;
    if (unindent || first_fit) {
        ctx.body += "#[\n";
        if (unindent) ctx.body += "#set par(first-line-indent: 0em)\n";
        if (first_fit) ctx.body += "#set par(linebreaks: \"simple\")\n";
        ctx.body += dropcap + "]\n\n";
    } else {
        ctx.body += dropcap;
    }
    return next;
}

}  // namespace tlw::format::detail
