// The heading rules: spacing around every heading, level 1 hidden (the chapters' outline entries),
// and one styled rule for each of the levels 2 to 4.
#include "format/generator_context.hpp"
#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"

namespace tlw::format::detail {

std::string heading_rules(const Derived& d, const HeadingsSettings& headings) {
    // One paragraph spacing serves as the gap above and below every heading, and as the whole look
    // of a level whose own rule is skipped below.
    const std::string s = fmt_num(d.paragraph_spacing);
    std::string out =
        "#show heading: set block(above: " + s + "pt, below: " + s + "pt)\n#show heading.where(level: 1): it => {}\n\n";
    const struct {
        int level;
        const HeadingLevelSettings& settings;
    } levels[] = {{2, headings.h2}, {3, headings.h3}, {4, headings.h4}};
    // The pairs hold references into `headings`, so no settings are copied.
    for (const auto& [level, h] : levels) {
        if (!h.enabled) continue;
        const std::string& font = h.font;
        const std::string& style = h.style;
        const double tracking = h.tracking_em;
        const double above = h.space_above_em;
        const double below = h.space_below_em;
        const double sum = above + below;
        // The share of the space that goes above the heading; the test avoids dividing by zero
        // when both gaps are 0 and centres the heading instead.
        const double weight = sum > 0 ? above / sum : 0.5;
        const std::string rule_gap = fmt_num(0.3 * d.size);

        out += "#show heading.where(level: " + std::to_string(level) + "): it => {\n";
        // Both gaps travel as one total, in em of the body size and not of the heading size: body
        // 11, above 1.5 and below 0.5 give a pad of 22 and a weight of 0.75. The bracket opened
        // here stays open until both rules and the text are written.
        out += "  tlw-snap-band(pad: " + fmt_num(sum * d.size) + "pt, top-weight: " + fmt_num(weight) + ")[\n";
        if (h.rule_above) {
            out += "  #line(length: 100%, stroke: 0.5pt)\n  #v(" + rule_gap + "pt)\n";
        }
        out += "  #{\n";
        out += "    set text(size: " + fmt_num(h.size_pt) + "pt)\n";
        out += "    set text(top-edge: 0.75em, bottom-edge: -0.25em)\n";
        if (!font.empty()) out += "    set text(font: \"" + escape_typst_in_string(font) + "\")\n";
        if (style == "italic") out += "    set text(style: \"italic\")\n";
        if (style == "bold") out += "    set text(weight: \"bold\")\n";
        if (tracking > 0) out += "    set text(tracking: " + fmt_num(tracking) + "em)\n";
        // These two styles wrap the body in a call, while italic and bold are set rules; other
        // values leave the body as it is.
        const char* body = style == "smallcaps"   ? "smallcaps(it.body)"
                           : style == "uppercase" ? "upper(it.body)"
                                                  : "it.body";
        out += "    align(" + typst_alignment(h.align) + ", " + body + ")\n";
        out += "  }\n";
        if (h.rule_below) {
            out += "  #v(" + rule_gap + "pt)\n  #line(length: 100%, stroke: 0.5pt)\n";
        }
        out += "  ]\n";
        out += "}\n\n";
    }
    return out;
}

}  // namespace tlw::format::detail
