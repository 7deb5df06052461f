/*
 * Builds the Typst markup of chapter openers and their lettering. A heading element becomes an
 * aligned block whose set rules come before the content they style. Small capitals are made by
 * cutting the text into alternating runs of lower-case and other characters, each flushed to the
 * output when the kind changes. The functions keep no state between calls.
 */
#include "format/heading_element.hpp"

#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"
#include "text_utils/unicode.hpp"
#include "text_utils/utf8.hpp"

namespace tlw::format {

void emit_heading_element(std::string& out, const SettingsMap& settings, std::string_view prefix,
                          std::string_view content) {
    const ChapterHeadingsSettings h = read_chapter_headings_settings(settings);
    // Any prefix other than "number" and "subtitle" selects the title.
    emit_heading_element(out, prefix == "number" ? h.number : prefix == "subtitle" ? h.subtitle : h.title, content);
}

void emit_heading_element(std::string& out, const HeadingElementSettings& element, std::string_view content) {
    const std::string& align = element.align;
    const double size = element.size_pt;
    const std::string& font = element.font;
    const std::string& style = element.style;
    const double tracking = element.tracking_em;

    out += "#align(" + typst_alignment(align) + ")[\n";
    out += "  #{\n";
    out += "    set text(size: " + fmt_num(size) + "pt)\n";
    if (!font.empty()) out += "    set text(font: \"" + escape_typst_in_string(font) + "\")\n";
    if (style == "bold") out += "    set text(weight: \"bold\")\n";
    if (style == "italic") out += "    set text(style: \"italic\")\n";
    if (tracking > 0) out += "    set text(tracking: " + fmt_num(tracking) + "em)\n";
    // Each branch opens one bracket, which the line after the content closes; the plain branch
    // opens one too, so that the closing is the same for all.
    if (style == "smallcaps") {
        out += "    smallcaps[";
    } else if (style == "uppercase") {
        out += "    upper[";
    } else {
        out += "    [";
    }
    out += content;
    out += "]\n";
    out += "  }\n";
    out += "]\n";
}

// Expects a lowered run to be in capitals already, since it only sets the size.
void flush_small_caps_run(std::string& out, std::string_view run, bool lowered) {
    if (run.empty()) return;
    if (lowered) {
        out += "#text(size: ";
        out += kSmallCapsScale;
        out += "em)[" + escape_typst(run) + "]";
    } else if (!out.empty() && out.back() == ']') {
        // Typst could read a "(" or "[" right after a call as more arguments. In
        // `emulate_small_caps` the runs alternate, so a closing bracket at the end of the output
        // there comes from a lowered run.
        append_escaped_after_call(out, run);  // after a lowered run's call
    } else {
        append_escaped_typst(out, run);
    }
}

std::string emulate_small_caps(std::string_view text) {
    std::string out;
    std::string run;  // the current run as written: lower-case letters gathered as they are
    bool lowered = false;
    for (std::size_t at = 0; at < text.size();) {
        auto c = text_utils::decode_utf8(text, at);
        bool lower = c.valid && text_utils::is_lower(c.code_point);
        // The kind changed, so the gathered run is written before this character starts the next
        // one. "McDonald" gives M, a small C, D and a small ONALD; spaces, digits and bytes that
        // do not decode count as not lower-case.
        if (lower != lowered && !run.empty()) {
            flush_small_caps_run(out, lowered ? text_utils::upper_full(run) : run, lowered);
            run.clear();
        }
        lowered = lower;
        run.append(text.substr(at, c.length));
        at += c.length;
    }
    // The last run has no change of kind after it and is flushed here; empty text flushes nothing.
    flush_small_caps_run(out, lowered ? text_utils::upper_full(run) : run, lowered);
    return out;
}

std::string to_roman(std::uint64_t n) {
    static constexpr struct {
        std::uint64_t value;
        // Values must fall, with the subtractive pairs in their places, because the loop takes the
        // largest that fits: 1994 becomes M, CM, XC, IV. With 4 after 1 it would end in IIII.
        const char* letters;
    } kTable[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string out;
    for (const auto& [value, letters] : kTable) {
        while (n >= value) {
            out += letters;
            n -= value;
        }
    }
    return out;
}

}  // namespace tlw::format
