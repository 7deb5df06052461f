#include "format/generator.hpp"

#include <algorithm>
#include <cmath>

#include "format/generator_context.hpp"
#include "format/header_footer.hpp"
#include "format/matter_page.hpp"
#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"

namespace tlw::format {

namespace detail {

Derived derive_values(const db::FormatProfile& profile, const SettingsMap& typography, const SettingsMap& paragraph,
                      const SettingsMap& print_layout) {
    Derived d;
    d.body_font = text_or(typography, "font", profile.font_body);
    d.size = number_or(typography, "size_pt", profile.font_size_pt);
    d.line_spacing = number_or(typography, "line_spacing", profile.line_spacing);
    // The order of operations fixes the digits written: pitch = line spacing × size,
    // spacing = n × pitch − size.
    d.pitch = d.line_spacing * d.size;
    d.top_edge = 0.75 * d.size;
    d.bottom_edge = -0.25 * d.size;
    d.leading = d.pitch - d.size;

    const std::string style = text_or(paragraph, "paragraph_style", "indented");
    const bool indented = style == "indented" || style == "both";
    const bool spaced = style == "spaced" || style == "both";
    d.indent_em = indented ? number_or(paragraph, "indent_em", 1.5) : 0;
    d.gap_em = spaced ? number_or(paragraph, "spacing_em", 0.5) : d.line_spacing - 1;
    double n = std::round((d.gap_em * d.size + d.size) / d.pitch);
    if (!(n >= 1)) n = 1;  // also a zero pitch
    d.paragraph_spacing = n * d.pitch - d.size;

    d.justify = flag_or(print_layout, "justify", true);
    d.hyphens = flag_or(print_layout, "hyphens", true);
    d.bleed_in = flag_or(print_layout, "bleed_enabled", false) ? number_or(print_layout, "bleed_in", 0.125) : 0;
    d.page_width_in = profile.trim_width_in + d.bleed_in;
    d.page_height_in = profile.trim_height_in + 2 * d.bleed_in;
    const double outside = number_or(print_layout, "margin_outside_in", profile.margin_outside_in);
    const double inside = number_or(print_layout, "margin_inside_in", profile.margin_inside_in);
    d.text_width_in = d.page_width_in - (outside + d.bleed_in) - inside;
    return d;
}

void write_section_label(Context& ctx, const std::string& label) {
    ctx.body += "#[#metadata(none) <" + label + ">]\n";
    ctx.result.labels.push_back(label);
}

std::string snap_definitions(const Derived& d) {
    std::string out;
    out += "#let tlw-pitch = " + fmt_num(d.pitch) + "pt\n";
    out += "#let tlw-size = " + fmt_num(d.size) + "pt\n";
    out += "#let tlw-gap = " + fmt_num(d.paragraph_spacing) + "pt\n";
    out += "#let tlw-tw = " + fmt_num(d.text_width_in) + "in\n";
    out +=
        "#let tlw-snap-open(body) = context {\n"
        "  let m = measure(body, width: tlw-tw).height\n"
        "  let n = calc.max(1, calc.ceil((m + tlw-gap) / tlw-pitch - 0.001))\n"
        "  block(width: 100%, height: n * tlw-pitch - tlw-gap, body)\n"
        "}\n"
        "#let tlw-snap-band(body, sticky: false, pad: 0pt, top-weight: 0.5) = context {\n"
        "  let m = measure(body, width: tlw-tw).height\n"
        "  let cost = tlw-size + 2 * tlw-gap\n"
        "  let n = calc.max(1, calc.ceil((m + pad + cost) / tlw-pitch - 0.001))\n"
        "  let h = n * tlw-pitch - cost\n"
        "  block(width: 100%, height: h, sticky: sticky)[\n"
        "    #v((h - m) * top-weight)\n"
        "    #body\n"
        "  ]\n"
        "}\n"
        "\n";
    return out;
}

}  // namespace detail

namespace {

using detail::Context;

constexpr const char* kHeaderSlots[] = {"verso_header_left", "verso_header_center", "verso_header_right",
                                        "recto_header_left", "recto_header_center", "recto_header_right"};
constexpr const char* kFooterSlots[] = {"verso_footer_left", "verso_footer_center", "verso_footer_right",
                                        "recto_footer_left", "recto_footer_center", "recto_footer_right"};

// The slot's `content` when the slot has content (any string but "none").
std::optional<std::string> slot_content(const json& slots, const char* name) {
    if (!slots.is_object()) return std::nullopt;
    auto it = slots.find(name);
    if (it == slots.end() || !it->is_object()) return std::nullopt;
    auto content = it->find("content");
    if (content == it->end() || !content->is_string()) return std::nullopt;
    std::string text = content->get<std::string>();
    if (text == "none") return std::nullopt;
    return text;
}

// The `slots` member of the header and footer settings, or null.
const json& slots_of(const SettingsMap& header_footer) {
    static const json kNone = nullptr;
    auto it = header_footer.find("slots");
    return it != header_footer.end() ? *it : kNone;
}

detail::HeaderFooterFlags header_footer_flags(const SettingsMap& header_footer) {
    detail::HeaderFooterFlags f;
    const json& slots = slots_of(header_footer);
    for (const char* name : kHeaderSlots) {
        auto content = slot_content(slots, name);
        f.has_header = f.has_header || content.has_value();
        f.has_page_number = f.has_page_number || content == "page_number";
    }
    for (const char* name : kFooterSlots) {
        auto content = slot_content(slots, name);
        f.has_footer = f.has_footer || content.has_value();
        f.has_page_number = f.has_page_number || content == "page_number";
    }
    return f;
}

// The header or footer block around the band's bar; `closing` ends it.
void write_band_block(Context& ctx, std::string_view band, std::string_view closing) {
    ctx.body += "#set page(" + std::string(band) + ": context {\n";
    const bool guard = flag_or(ctx.header_footer, "suppress_on_chapter_start", true);
    if (guard) {
        ctx.body +=
            "  let ch-pages = query(heading.where(level: 1)).map(h => h.location().page())\n"
            "  if not ch-pages.contains(here().page()) {\n";
    }
    const HfBarStyle style{
        .separator = flag_or(ctx.header_footer, band == "header" ? "header_separator" : "footer_separator", false),
        .separator_thickness_pt = number_or(ctx.header_footer, "separator_thickness_pt", 0.5),
        .margin_left_in = number_or(ctx.header_footer, "margin_left_in", 0),
        .margin_right_in = number_or(ctx.header_footer, "margin_right_in", 0),
    };
    emit_hf_bar(ctx.body, slots_of(ctx.header_footer), band, style);
    if (guard) ctx.body += "  }\n";
    ctx.body += closing;
}

void write_page_setup(Context& ctx) {
    const auto& p = ctx.profile;
    double top = number_or(ctx.print_layout, "margin_top_in", p.margin_top_in);
    double bottom = number_or(ctx.print_layout, "margin_bottom_in", p.margin_bottom_in);
    double outside = number_or(ctx.print_layout, "margin_outside_in", p.margin_outside_in);
    const double inside = number_or(ctx.print_layout, "margin_inside_in", p.margin_inside_in);
    if (!ctx.hf.has_header && flag_or(ctx.header_footer, "extend_no_header", false)) {
        top = std::max(top * 0.6, 0.375);
    }
    if (!ctx.hf.has_footer && flag_or(ctx.header_footer, "extend_no_footer", false)) {
        bottom = std::max(bottom * 0.6, 0.375);
    }
    top += ctx.d.bleed_in;
    bottom += ctx.d.bleed_in;
    outside += ctx.d.bleed_in;
    ctx.body += "#set page(\n  width: " + fmt_num(ctx.d.page_width_in) +
                "in,\n  height: " + fmt_num(ctx.d.page_height_in) + "in,\n  margin: (top: " + fmt_num(top) +
                "in, bottom: " + fmt_num(bottom) + "in, outside: " + fmt_num(outside) +
                "in, inside: " + fmt_num(inside) + "in),\n)\n\n";
}

void write_cost_setting(Context& ctx) {
    const std::string aggressiveness = text_or(ctx.paragraph, "hyphen_aggressiveness", "normal");
    double hyphenation = aggressiveness == "low" ? 320 : aggressiveness == "high" ? 35 : 100;
    // An unset limit leaves the base cost alone: a fresh profile hyphenates at the engine's own
    // cost of 100%, whatever the settings page shows as its default choice.
    switch (integer_or(ctx.paragraph, "max_consecutive_hyphens", 0)) {
        case 2: hyphenation *= 1.8; break;
        case 3: hyphenation *= 1.35; break;
        case 4: hyphenation *= 1.15; break;
        default: break;
    }
    double runt = 160;
    switch (integer_or(ctx.paragraph, "last_line_min_chars", 5)) {
        case 0: runt = 0; break;
        case 3: runt = 100; break;
        case 8: runt = 260; break;
        default: break;
    }
    ctx.body += "#set text(costs: (hyphenation: " + fmt_rounded(hyphenation) + "%, runt: " + fmt_rounded(runt) +
                "%, widow: 0%, orphan: 0%))\n\n";
}

// A matter section's pages: label, page, page break each.
void write_matter_pages(Context& ctx, const std::vector<db::FormatPage>& pages) {
    for (const auto& page : pages) {
        write_section_label(ctx, "tlw-fp-" + std::to_string(page.id));
        ctx.body +=
            build_front_matter_page(page, ctx.result.images, ctx.d.body_font, ctx.conn, ctx.d.size, ctx.preview);
        ctx.body += "#pagebreak()\n\n";
    }
}

// Switches the running heads off for a matter section.
void write_matter_switch_off(Context& ctx) {
    const bool no_header = flag_or(ctx.header_footer, "suppress_header_on_pages", true);
    const bool no_footer = flag_or(ctx.header_footer, "suppress_footer_on_pages", true);
    if (ctx.hf.has_header && no_header) ctx.body += "#set page(header: none)\n";
    if (no_footer && (ctx.hf.has_footer || ctx.hf.has_page_number)) ctx.body += "#set page(footer: none)\n";
    ctx.body += "\n";
}

void write_front_matter(Context& ctx, const std::vector<db::FormatPage>& pages, const std::string& numbering) {
    if (pages.empty()) return;
    ctx.body += "#set page(numbering: " + numbering + ")\n";
    if (ctx.hf.has_page_number) ctx.body += "#counter(page).update(1)\n";
    write_matter_switch_off(ctx);
    write_matter_pages(ctx, pages);
}

void write_main_matter_start(Context& ctx, const std::string& numbering) {
    ctx.body += "#set page(numbering: " + numbering + ")\n";
    if (ctx.hf.has_page_number) ctx.body += "#counter(page).update(1)\n";
    if (ctx.hf.has_header && flag_or(ctx.header_footer, "suppress_header_on_pages", true)) {
        write_band_block(ctx, "header", "})\n");
    }
    if (flag_or(ctx.header_footer, "suppress_footer_on_pages", true)) {
        if (ctx.hf.has_footer) {
            write_band_block(ctx, "footer", "})\n");
        } else if (ctx.hf.has_page_number) {
            ctx.body += "#set page(footer: none)\n";
        }
    }
    ctx.body += "\n";
}

void write_back_matter(Context& ctx, const std::vector<db::FormatPage>& pages) {
    if (pages.empty()) return;
    ctx.body += "#pagebreak()\n\n";
    if (ctx.hf.has_page_number) ctx.body += "#set page(numbering: \"i\")\n#counter(page).update(1)\n";
    write_matter_switch_off(ctx);
    write_matter_pages(ctx, pages);
}

}  // namespace

GeneratedMarkup build_typst_markup(const db::FormatProfile& profile, const std::vector<db::FormatPage>& front_pages,
                                   const std::vector<ChapterInput>& chapters,
                                   const std::vector<db::FormatPage>& back_pages, const BookTexts& book,
                                   db::Connection& conn, bool preview, const TrackingMap& tracking,
                                   const LineCountStarts& count_lines_from) {
    Context ctx{profile, conn, preview, tracking, count_lines_from};
    ctx.chapter_headings = parse_category_json(profile.chapter_headings_json);
    ctx.paragraph = parse_category_json(profile.paragraph_json);
    ctx.headings = parse_category_json(profile.headings_json);
    ctx.breaks = parse_category_json(profile.breaks_json);
    ctx.print_layout = parse_category_json(profile.print_layout_json);
    ctx.typography = parse_category_json(profile.typography_json);
    ctx.header_footer = parse_category_json(profile.header_footer_json);
    ctx.d = detail::derive_values(profile, ctx.typography, ctx.paragraph, ctx.print_layout);
    ctx.hf = header_footer_flags(ctx.header_footer);
    const std::string matter_numbering = ctx.hf.has_page_number ? "\"i\"" : "none";
    const std::string main_numbering = ctx.hf.has_page_number ? "\"1\"" : "none";

    // Room for the text with its markup, so the body is not copied while it grows.
    std::size_t text_bytes = 0;
    for (const auto& c : chapters) {
        for (const auto& block : c.blocks) {
            for (const auto& span : block.spans) text_bytes += span.text.size() + 16;
            text_bytes += 48;
        }
    }
    ctx.body.reserve(16 * 1024 + chapters.size() * 2048 + text_bytes + text_bytes / 8);
    ctx.body += "#let tlw-book-title = [" + escape_typst(book.title) + "]\n";
    ctx.body += "#let tlw-author-name = [" + escape_typst(book.author_name) + "]\n";
    ctx.body += "#let tlw-series-name = [" + escape_typst(book.series_name) + "]\n";
    ctx.body += "#let tlw-series-number = [" + escape_typst(book.series_number) + "]\n\n";
    const std::size_t definitions_end = ctx.body.size();
    write_page_setup(ctx);
    if (ctx.hf.has_header) write_band_block(ctx, "header", "})\n\n");
    if (ctx.hf.has_footer) {
        write_band_block(ctx, "footer", "})\n\n");
    } else if (ctx.hf.has_page_number) {
        ctx.body += "#set page(footer: none)\n\n";
    }
    const std::string s = fmt_num(ctx.d.paragraph_spacing);
    ctx.body += "#set par(first-line-indent: " + fmt_num(ctx.d.indent_em) + "em, spacing: " + s + "pt)\n";
    ctx.body += "#set block(spacing: " + s + "pt)\n";
    write_cost_setting(ctx);
    write_front_matter(ctx, front_pages, matter_numbering);
    write_main_matter_start(ctx, main_numbering);
    for (std::size_t i = 0; i < chapters.size(); ++i) detail::write_chapter(ctx, chapters[i], i);
    write_back_matter(ctx, back_pages);

    GeneratedMarkup& out = ctx.result;
    std::string head = detail::snap_definitions(ctx.d);
    if (flag_or(ctx.paragraph, "drop_cap_enabled", false)) {
        head += "#import \"@preview/droplet:0.3.1\": dropcap\n\n";
    }
    head += detail::heading_rules(ctx.d, ctx.headings);
    out.markup.reserve(head.size() + ctx.body.size());
    out.markup += head;
    out.markup += ctx.body;
    out.definitions_end = head.size() + definitions_end;
    for (auto& [first, second] : out.parts) {
        first += head.size();
        second += head.size();
    }
    return std::move(ctx.result);
}

}  // namespace tlw::format
