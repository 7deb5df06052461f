/*
 * Turns the slot records of a JSON object into Typst code for a page's header or footer. The bar
 * writes the even-page test and hands each side's slot names to the row builder, which looks the
 * slots up and wraps their contents in text calls inside a grid. Everything is appended to the
 * caller's string, so each bracket must be closed in the order the pieces are written. The `tlw-`
 * names are used here, not defined, so the document has to define them.
 */
#include "format/header_footer.hpp"

#include <optional>

#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"

namespace tlw::format {

HfSlot get_slot(const json& slots, std::string_view name) {
    if (!slots.is_object()) return {};
    auto it = slots.find(name);
    // A missing name and a record that is not an object both give a default slot, so callers need
    // no error path.
    if (it == slots.end() || !it->is_object()) return {};
    return read_slot_settings(*it);
}

namespace {

// The slot's markup; none for "none" and unknown contents (a custom slot may have empty markup).
std::optional<std::string> slot_markup(const HfSlot& slot) {
    const std::string& c = slot.content;
    // This and the chapter title query depend on the place in the document, so the markup works
    // only inside a context block.
    if (c == "page_number") return "#counter(page).display()";
    if (c == "book_title") return "#tlw-book-title";
    if (c == "chapter_title") {
        // The body of the last chapter heading before this point; nothing before the first one.
        return "#{ let hdgs = query(heading.where(level: 1).before(here())); if hdgs.len() > 0 { "
               "hdgs.last().body } }";
    }
    if (c == "author_name") return "#tlw-author-name";
    if (c == "series_name") return "#tlw-series-name";
    if (c == "book_number") return "#tlw-series-number";
    // Escaped, so that typed text is printed and not run as code.
    if (c == "custom") return escape_typst(slot.custom);
    return std::nullopt;
}

}  // namespace

void emit_slot_content(std::string& out, const HfSlot& slot) {
    const auto markup = slot_markup(slot);
    if (!markup) return;
    std::string entries = "size: " + fmt_num(slot.size_pt) + "pt";
    if (!slot.font.empty()) entries += ", font: \"" + escape_typst_in_string(slot.font) + "\"";
    if (slot.style == "italic") entries += ", style: \"italic\"";
    std::string text = "#text(" + entries + ")[" + *markup + "]";
    // The wrapper goes around the finished text call, so size and font still apply inside it.
    if (slot.style == "smallcaps") {
        text = "#smallcaps[" + text + "]";
    } else if (slot.style == "uppercase") {
        text = "#upper[" + text + "]";
    }
    out += text;
}

void emit_hf_row(std::string& out, const json& slots, std::string_view left, std::string_view center,
                 std::string_view right, const HfBarStyle& style, bool is_footer) {
    const HfSlot cells[] = {get_slot(slots, left), get_slot(slots, center), get_slot(slots, right)};
    bool any = false;
    for (const auto& s : cells) any = any || s.content != "none";
    // Leaving before the separator is written keeps an empty side free of a lone rule. A slot with
    // unknown contents counts as filled: the row is drawn and its cell stays empty.
    if (!any) return;
    const std::string thickness = fmt_num(style.separator_thickness_pt);
    // The footer's rule comes before its grid and the header's after it, so both lie between the
    // bar and the page's text.
    if (is_footer && style.separator) {
        out += "      line(length: 100%, stroke: " + thickness + "pt)\n      v(4pt)\n";
    }
    const bool pad = style.margin_left_in > 0 || style.margin_right_in > 0;
    // One positive inset is enough to open the pad call around the grid; the same flag closes it
    // after the grid.
    if (pad) {
        out += "      pad(left: " + fmt_num(style.margin_left_in) + "in, right: " + fmt_num(style.margin_right_in) +
               "in,\n      ";
    }
    out += "      grid(columns: (1fr, 1fr, 1fr), align: (left, center, right),\n";
    for (const auto& s : cells) {
        out += "        [";
        // An empty slot still writes its cell; without it a lone right-hand slot would slide into
        // the left column.
        if (s.content != "none") emit_slot_content(out, s);
        out += "],\n";
    }
    out += "      )\n";
    if (pad) out += "      )\n";
    if (!is_footer && style.separator) {
        out += "      v(4pt)\n      line(length: 100%, stroke: " + thickness + "pt)\n";
    }
}

void emit_hf_bar(std::string& out, const json& slots, std::string_view band, const HfBarStyle& style) {
    const std::string b(band);
    const bool footer = band == "footer";
    // This is the physical page, not the printed number, so restarting the page counter does not
    // swap the sides.
    out += "    let is-even = calc.even(here().page())\n";
    out += "    if is-even {\n";
    // The slot names are put together from side, band and position, such as "verso_footer_left".
    emit_hf_row(out, slots, "verso_" + b + "_left", "verso_" + b + "_center", "verso_" + b + "_right", style, footer);
    out += "    } else {\n";
    emit_hf_row(out, slots, "recto_" + b + "_left", "recto_" + b + "_center", "recto_" + b + "_right", style, footer);
    out += "    }\n";
}

}  // namespace tlw::format
