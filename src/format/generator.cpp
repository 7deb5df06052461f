/*
 * Turns one gathered book into a single Typst source text, working only on values in memory.
 * hold_page_geometry makes the page lengths workable beforehand, and referenced_image_ids lists
 * the images to gather. build_typst_markup derives the lengths, appends preamble, front matter,
 * chapters and back matter in page order to the shared Context's body, and last puts the
 * definitions in front. Byte positions are recorded while the body grows, so they are shifted by
 * the length of those definitions at the end. The vertical lengths serve one line grid, so that
 * gaps, openers and scene breaks come out in whole lines.
 */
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

// Works out the lengths that the page setup, the snap functions and the chapter bodies share. It
// checks no margin against the page, so the geometry has to be held to workable sizes before this
// runs.
Derived derive_values(const BookSource& source) {
    const ProfileSettings& settings = source.settings;
    const ParagraphSettings& paragraph = settings.paragraph;
    const PrintLayoutSettings& print_layout = settings.print_layout;
    Derived d;
    d.body_font = settings.typography.font;
    d.size = settings.typography.size_pt;
    d.line_spacing = settings.typography.line_spacing;
    // The order of operations fixes the digits written: pitch = line spacing × size,
    // spacing = n × pitch − size.
    d.pitch = d.line_spacing * d.size;
    // The two edges make a line box exactly one size tall (0.75 + 0.25), whatever the font's own
    // metrics. Only then does a leading of pitch − size put baselines one pitch apart.
    d.top_edge = 0.75 * d.size;
    d.bottom_edge = -0.25 * d.size;
    d.leading = d.pitch - d.size;

    const std::string& style = paragraph.paragraph_style;
    const bool indented = style == "indented" || style == "both";
    const bool spaced = style == "spaced" || style == "both";
    d.indent_em = indented ? paragraph.indent_em : 0;
    // Without spaced paragraphs the gap is the ordinary leading in em, which rounds to one line
    // below, so paragraphs follow each other like lines.
    d.gap_em = spaced ? paragraph.spacing_em : d.line_spacing - 1;
    // Rounds the step from one paragraph to the next to whole lines. With size 10, line spacing
    // 1.2 and a gap of 1 em, the pitch is 12 and (10 + 10) / 12 = 1.67 gives n = 2, so the spacing
    // becomes 2 × 12 − 10 = 14pt and the next baseline is back on the grid.
    double n = std::round((d.gap_em * d.size + d.size) / d.pitch);
    if (!(n >= 1)) n = 1;  // also a zero pitch
    d.paragraph_spacing = n * d.pitch - d.size;

    d.justify = print_layout.justify;
    d.hyphens = print_layout.hyphens;
    d.bleed_in = print_layout.bleed_enabled ? print_layout.bleed_in : 0;
    // Bleed is added once to the width, at the outside edge, but twice to the height, at top and
    // bottom. The text width does not change with it: 6 in trim, 0.125 bleed and margins of 0.5
    // and 0.75 give 6.125 − 0.625 − 0.75 = 4.75 in, the same as without bleed.
    d.page_width_in = source.trim_width_in + d.bleed_in;
    d.page_height_in = source.trim_height_in + 2 * d.bleed_in;
    d.text_width_in = d.page_width_in - (print_layout.margin_outside_in + d.bleed_in) - print_layout.margin_inside_in;
    return d;
}

// Puts an invisible labelled element into the markup and records the label in the same step, which
// keeps the result's list in document order.
void write_section_label(Context& ctx, const std::string& label) {
    ctx.body += "#[#metadata(none) <" + label + ">]\n";
    ctx.result.labels.push_back(label);
}

// Writes the lengths as Typst variables together with the two functions that fit material of any
// height into the line grid. They belong to the head of the markup because chapter bodies that are
// compiled on their own call them too.
std::string snap_definitions(const Derived& d) {
    std::string out;
    out += "#let tlw-pitch = " + fmt_num(d.pitch) + "pt\n";
    out += "#let tlw-size = " + fmt_num(d.size) + "pt\n";
    out += "#let tlw-gap = " + fmt_num(d.paragraph_spacing) + "pt\n";
    out += "#let tlw-tw = " + fmt_num(d.text_width_in) + "in\n";
    // Both functions round the height up to whole lines; the 0.001 keeps rounding noise from
    // adding a line to an exact fit. tlw-snap-open leaves out one gap, which the block spacing
    // after it adds again. tlw-snap-band leaves out a text line and the gaps on both sides. With
    // pitch 12, size 10, gap 2, a mark of 20 and pad 10, the cost is 14, n = ceil(44 / 12) = 4 and
    // h = 48 − 14 = 34; the spare 14 is split by top-weight.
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
    // The slots are free-form JSON, so the type is tested before every access. A wrong shape
    // counts as a slot without content instead of throwing.
    if (!slots.is_object()) return std::nullopt;
    auto it = slots.find(name);
    if (it == slots.end() || !it->is_object()) return std::nullopt;
    auto content = it->find("content");
    if (content == it->end() || !content->is_string()) return std::nullopt;
    std::string text = content->get<std::string>();
    if (text == "none") return std::nullopt;
    return text;
}

// Looks at verso and recto slots alike, so one filled slot on either side switches the whole band
// on. A page number in a header slot counts as much as one in the footer; an empty optional never
// equals "page_number".
detail::HeaderFooterFlags header_footer_flags(const HeaderFooterSettings& header_footer) {
    detail::HeaderFooterFlags f;
    const json& slots = header_footer.slots;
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
    const HeaderFooterSettings& hf = ctx.settings.header_footer;
    ctx.body += "#set page(" + std::string(band) + ": context {\n";
    // The guard leaves the band empty on pages that hold a level-1 heading, which write_chapter
    // sets once per chapter. It compares physical pages, so restarting the page counter does not
    // disturb it.
    const bool guard = hf.suppress_on_chapter_start;
    if (guard) {
        ctx.body +=
            "  let ch-pages = query(heading.where(level: 1)).map(h => h.location().page())\n"
            "  if not ch-pages.contains(here().page()) {\n";
    }
    const HfBarStyle style{
        .separator = band == "header" ? hf.header_separator : hf.footer_separator,
        .separator_thickness_pt = hf.separator_thickness_pt,
        .margin_left_in = hf.margin_left_in,
        .margin_right_in = hf.margin_right_in,
    };
    emit_hf_bar(ctx.body, hf.slots, band, style);
    if (guard) ctx.body += "  }\n";
    // The closing text has to end both the context block and the page call. It comes after the
    // guard's own brace, or the nesting would break.
    ctx.body += closing;
}

void write_page_setup(Context& ctx) {
    const PrintLayoutSettings& layout = ctx.settings.print_layout;
    double top = layout.margin_top_in;
    double bottom = layout.margin_bottom_in;
    double outside = layout.margin_outside_in;
    const double inside = layout.margin_inside_in;
    // A page without a running head can give part of its margin to the text, but keeps at least
    // 0.375 in: 0.8 becomes 0.48, while 0.5 would give 0.3 and is held at 0.375.
    if (!ctx.hf.has_header && ctx.settings.header_footer.extend_no_header) {
        top = std::max(top * 0.6, 0.375);
    }
    if (!ctx.hf.has_footer && ctx.settings.header_footer.extend_no_footer) {
        bottom = std::max(bottom * 0.6, 0.375);
    }
    // Bleed is added after that floor, so the floor measures from the trimmed edge. The inside
    // margin lies at the binding and gets none.
    top += ctx.d.bleed_in;
    bottom += ctx.d.bleed_in;
    outside += ctx.d.bleed_in;
    ctx.body += "#set page(\n  width: " + fmt_num(ctx.d.page_width_in) +
                "in,\n  height: " + fmt_num(ctx.d.page_height_in) + "in,\n  margin: (top: " + fmt_num(top) +
                "in, bottom: " + fmt_num(bottom) + "in, outside: " + fmt_num(outside) +
                "in, inside: " + fmt_num(inside) + "in),\n)\n\n";
}

void write_cost_setting(Context& ctx) {
    const ParagraphSettings& paragraph = ctx.settings.paragraph;
    const std::string& aggressiveness = paragraph.hyphen_aggressiveness;
    // A higher cost makes the engine hyphenate less. Unknown values count as the middle setting. A
    // tighter limit on consecutive hyphens raises the price of every hyphen: "low" with a limit of
    // 2 gives 320 × 1.8 = 576%.
    double hyphenation = aggressiveness == "low" ? 320 : aggressiveness == "high" ? 35 : 100;
    // An unset limit leaves the base cost alone: a fresh profile hyphenates at the engine's own
    // cost of 100%, whatever the settings page shows as its default choice.
    switch (paragraph.max_consecutive_hyphens) {
        case 2: hyphenation *= 1.8; break;
        case 3: hyphenation *= 1.35; break;
        case 4: hyphenation *= 1.15; break;
        default: break;
    }
    // The runt cost weighs against very short last lines. 0 switches it off, and a value not
    // listed keeps 160.
    double runt = 160;
    switch (paragraph.last_line_min_chars) {
        case 0: runt = 0; break;
        case 3: runt = 100; break;
        case 8: runt = 260; break;
        default: break;
    }
    // With widow and orphan at 0% the engine does not move lines to avoid them, which leaves that
    // to the tracking that widow fitting passes in.
    ctx.body += "#set text(costs: (hyphenation: " + fmt_rounded(hyphenation) + "%, runt: " + fmt_rounded(runt) +
                "%, widow: 0%, orphan: 0%))\n\n";
}

// A matter section's pages: label, page, page break each.
void write_matter_pages(Context& ctx, const std::vector<MatterPageInput>& pages) {
    // The closing page break after each page is what puts the first chapter on a new page, so
    // write_chapter writes none for index 0.
    for (const auto& page : pages) {
        write_section_label(ctx, "tlw-fp-" + std::to_string(page.id));
        ctx.body += build_front_matter_page(page, ctx.result.images, ctx.d.body_font, ctx.source.images, ctx.d.size);
        ctx.body += "#pagebreak()\n\n";
    }
}

// Switches the running heads off for a matter section.
void write_matter_switch_off(Context& ctx) {
    const bool no_header = ctx.settings.header_footer.suppress_header_on_pages;
    const bool no_footer = ctx.settings.header_footer.suppress_footer_on_pages;
    if (ctx.hf.has_header && no_header) ctx.body += "#set page(header: none)\n";
    // The footer is also switched off when only a header slot shows the page number: with a
    // numbering set and no footer given, Typst prints the number at the foot by itself.
    if (no_footer && (ctx.hf.has_footer || ctx.hf.has_page_number)) ctx.body += "#set page(footer: none)\n";
    ctx.body += "\n";
}

void write_front_matter(Context& ctx, const std::vector<MatterPageInput>& pages, const std::string& numbering) {
    if (pages.empty()) return;
    ctx.body += "#set page(numbering: " + numbering + ")\n";
    // The counter restarts after the new numbering is set, so front matter runs from i and the
    // main matter can start again at 1.
    if (ctx.hf.has_page_number) ctx.body += "#counter(page).update(1)\n";
    write_matter_switch_off(ctx);
    write_matter_pages(ctx, pages);
}

void write_main_matter_start(Context& ctx, const std::string& numbering) {
    ctx.body += "#set page(numbering: " + numbering + ")\n";
    if (ctx.hf.has_page_number) ctx.body += "#counter(page).update(1)\n";
    // The bands are written again only if the matter sections may have switched them off.
    // Otherwise the ones from the preamble still hold.
    if (ctx.hf.has_header && ctx.settings.header_footer.suppress_header_on_pages) {
        write_band_block(ctx, "header", "})\n");
    }
    if (ctx.settings.header_footer.suppress_footer_on_pages) {
        if (ctx.hf.has_footer) {
            write_band_block(ctx, "footer", "})\n");
        } else if (ctx.hf.has_page_number) {
            ctx.body += "#set page(footer: none)\n";
        }
    }
    ctx.body += "\n";
}

void write_back_matter(Context& ctx, const std::vector<MatterPageInput>& pages) {
    if (pages.empty()) return;
    // Chapters end without a page break, so the back matter has to open with one, unlike the front
    // matter.
    ctx.body += "#pagebreak()\n\n";
    if (ctx.hf.has_page_number) ctx.body += "#set page(numbering: \"i\")\n#counter(page).update(1)\n";
    write_matter_switch_off(ctx);
    write_matter_pages(ctx, pages);
}

}  // namespace

namespace {

// Shrinks two lengths in proportion so that together they take at most `room`.
void shrink_pair(double& a, double& b, double room) {
    const double sum = a + b;
    // The second test also catches a NaN sum, so nothing is divided by zero or NaN. Otherwise the
    // ratio is kept: 3 and 2 in a room of 4 are scaled by 0.8 to 2.4 and 1.6.
    if (sum <= room || !(sum > 0)) return;
    const double scale = room / sum;
    a *= scale;
    b *= scale;
}

}  // namespace

void hold_page_geometry(BookSource& source) {
    // The order matters: the margins are fitted to the clamped trim, and the insets below to the
    // text width that the fitted margins leave. A trim of at least 2 in keeps the room for each
    // margin pair at 1 in or more.
    source.trim_width_in = clamp_setting(source.trim_width_in, kMinTrimIn, kMaxTrimIn, 6);
    source.trim_height_in = clamp_setting(source.trim_height_in, kMinTrimIn, kMaxTrimIn, 9);
    PrintLayoutSettings& layout = source.settings.print_layout;
    shrink_pair(layout.margin_outside_in, layout.margin_inside_in, source.trim_width_in - kMinTextIn);
    shrink_pair(layout.margin_top_in, layout.margin_bottom_in, source.trim_height_in - kMinTextIn);
    const double text_width = source.trim_width_in - layout.margin_outside_in - layout.margin_inside_in;
    HeaderFooterSettings& hf = source.settings.header_footer;
    shrink_pair(hf.margin_left_in, hf.margin_right_in, text_width / 2);
}

std::set<std::int64_t> referenced_image_ids(const BookSource& source) {
    // A set, so an image used by many chapters is listed once.
    std::set<std::int64_t> ids;
    const ChapterHeadingsSettings& h = source.settings.chapter_headings;
    if (h.image_enabled) {
        // These choices have to match the ones write_chapter and write_scene_break make, since an
        // image that is not gathered is left out of the page. In individual mode a chapter without
        // an image does not fall back on the default one.
        if (h.image_individual) {
            for (const auto& chapter : source.chapters) {
                if (chapter.chapter_image_id) ids.insert(*chapter.chapter_image_id);
            }
        } else if (h.image_default_id) {
            ids.insert(*h.image_default_id);
        }
    }
    const BreaksSettings& b = source.settings.breaks;
    if (b.style == "image" && b.image_id) ids.insert(*b.image_id);
    for (const auto& page : source.front_pages) add_matter_page_image_ids(page, ids);
    for (const auto& page : source.back_pages) add_matter_page_image_ids(page, ids);
    return ids;
}

GeneratedMarkup build_typst_markup(const BookSource& source, const TrackingMap& tracking,
                                   const LineCountStarts& count_lines_from) {
    const ProfileSettings& settings = source.settings;
    const std::vector<ChapterInput>& chapters = source.chapters;
    const BookTexts& book = source.texts;
    Context ctx{source, settings, tracking, count_lines_from};
    // The derived lengths and the band flags have to be in place before anything is written, as
    // the page setup and the matter sections read them.
    ctx.d = detail::derive_values(source);
    ctx.hf = header_footer_flags(settings.header_footer);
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
    // Marks the end of the names that chapter bodies may need. Page settings follow after it, so
    // they are not among the definitions each part is compiled with.
    const std::size_t definitions_end = ctx.body.size();
    write_page_setup(ctx);
    if (ctx.hf.has_header) write_band_block(ctx, "header", "})\n\n");
    if (ctx.hf.has_footer) {
        write_band_block(ctx, "footer", "})\n\n");
    } else if (ctx.hf.has_page_number) {
        // Keeps Typst from printing its own page number at the foot when the number already stands
        // in a header slot.
        ctx.body += "#set page(footer: none)\n\n";
    }
    // Paragraphs and blocks get the same spacing, because the snap functions count on exactly one
    // tlw-gap next to their block.
    const std::string s = fmt_num(ctx.d.paragraph_spacing);
    ctx.body += "#set par(first-line-indent: " + fmt_num(ctx.d.indent_em) + "em, spacing: " + s + "pt)\n";
    ctx.body += "#set block(spacing: " + s + "pt)\n";
    write_cost_setting(ctx);
    write_front_matter(ctx, source.front_pages, matter_numbering);
    write_main_matter_start(ctx, main_numbering);
    // The order of the chapters matters beyond the text: the chapter number and the paragraph
    // numbers run on in the Context from one call to the next.
    for (std::size_t i = 0; i < chapters.size(); ++i) detail::write_chapter(ctx, chapters[i], i);
    write_back_matter(ctx, source.back_pages);

    GeneratedMarkup& out = ctx.result;
    // Characters a third of an em wide.
    if (ctx.d.size > 0) out.line_chars = ctx.d.text_width_in * 72 / (ctx.d.size / 3);
    std::string head = detail::snap_definitions(ctx.d);
    // The import stands in the head so that a chapter body compiled on its own can still use
    // dropcap.
    if (settings.paragraph.drop_cap_enabled) {
        head += "#import \"@preview/droplet:0.3.1\": dropcap\n\n";
    }
    head += detail::heading_rules(ctx.d, settings.headings);
    out.markup.reserve(head.size() + ctx.body.size());
    out.markup += head;
    out.markup += ctx.body;
    // Until here positions count from the start of the body. With a head of 2,000 bytes, a part at
    // 5,000 to 9,000 moves to 7,000 to 11,000; a position left unshifted would cut the markup in
    // the wrong place.
    out.definitions_end = head.size() + definitions_end;
    for (auto& [first, second] : out.parts) {
        first += head.size();
        second += head.size();
    }
    for (auto& chapter : out.chapters) chapter.markup_start += head.size();
    // The result is a member of the Context, not a local variable, so without the move the whole
    // markup would be copied.
    return std::move(ctx.result);
}

}  // namespace tlw::format
