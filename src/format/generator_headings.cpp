// The heading rules: spacing around every heading, level 1 hidden (the chapters' outline entries),
// and one styled rule for each of the levels 2 to 4.
#include "format/generator_context.hpp"
#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"

namespace tlw::format::detail {

std::string heading_rules(const Derived& d, const SettingsMap& headings) {
    const std::string s = fmt_num(d.paragraph_spacing);
    std::string out =
        "#show heading: set block(above: " + s + "pt, below: " + s + "pt)\n#show heading.where(level: 1): it => {}\n\n";
    static constexpr struct {
        int level;
        const char* prefix;
        double size_pt;
    } kLevels[] = {{2, "h2", 16}, {3, "h3", 13}, {4, "h4", 11}};
    for (const auto& [level, prefix, default_size] : kLevels) {
        const std::string p(prefix);
        if (!flag_or(headings, p + "_enabled", true)) continue;
        const std::string font = text_or(headings, p + "_font", "");
        const double size_pt = number_or(headings, p + "_size_pt", default_size);
        const std::string align = text_or(headings, p + "_align", "left");
        const std::string style = text_or(headings, p + "_style", "bold");
        const double tracking = number_or(headings, p + "_tracking_em", 0);
        const double above = number_or(headings, p + "_space_above_em", 1.5);
        const double below = number_or(headings, p + "_space_below_em", 0.8);
        const double sum = above + below;
        const double weight = sum > 0 ? above / sum : 0.5;
        const std::string rule_gap = fmt_num(0.3 * d.size);

        out += "#show heading.where(level: " + std::to_string(level) + "): it => {\n";
        out += "  tlw-snap-band(pad: " + fmt_num(sum * d.size) + "pt, top-weight: " + fmt_num(weight) + ")[\n";
        if (flag_or(headings, p + "_rule_above", false)) {
            out += "  #line(length: 100%, stroke: 0.5pt)\n  #v(" + rule_gap + "pt)\n";
        }
        out += "  #{\n";
        out += "    set text(size: " + fmt_num(size_pt) + "pt)\n";
        out += "    set text(top-edge: 0.75em, bottom-edge: -0.25em)\n";
        if (!font.empty()) out += "    set text(font: \"" + escape_typst_in_string(font) + "\")\n";
        if (style == "italic") out += "    set text(style: \"italic\")\n";
        if (style == "bold") out += "    set text(weight: \"bold\")\n";
        if (tracking > 0) out += "    set text(tracking: " + fmt_num(tracking) + "em)\n";
        const char* body = style == "smallcaps"   ? "smallcaps(it.body)"
                           : style == "uppercase" ? "upper(it.body)"
                                                  : "it.body";
        out += "    align(" + typst_alignment(align) + ", " + body + ")\n";
        out += "  }\n";
        if (flag_or(headings, p + "_rule_below", false)) {
            out += "  #v(" + rule_gap + "pt)\n  #line(length: 100%, stroke: 0.5pt)\n";
        }
        out += "  ]\n";
        out += "}\n\n";
    }
    return out;
}

}  // namespace tlw::format::detail
