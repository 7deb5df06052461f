// One chapter: the page break, the section label, the optional full-page image, the hidden level-1
// heading, the opener (sink, rules, number, title, subtitle, image) set on the line grid, and the
// body with its paragraphs and scene breaks.
#include <algorithm>

#include "format/generator_context.hpp"
#include "format/heading_element.hpp"
#include "format/typst_escape.hpp"
#include "format/typst_values.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::format::detail {

// Spells 1 to 59 and gives digits for anything else, including zero and negative numbers. 42 takes
// kTens[4 − 2] "Forty" and kOnes[1] "Two", which makes "Forty-Two"; 30 has no unit and stays
// "Thirty".
std::string number_word(std::int64_t n) {
    static constexpr const char* kOnes[] = {"One",     "Two",       "Three",    "Four",     "Five",
                                            "Six",     "Seven",     "Eight",    "Nine",     "Ten",
                                            "Eleven",  "Twelve",    "Thirteen", "Fourteen", "Fifteen",
                                            "Sixteen", "Seventeen", "Eighteen", "Nineteen", "Twenty"};
    static constexpr const char* kTens[] = {"Twenty", "Thirty", "Forty", "Fifty"};
    if (n >= 1 && n <= 20) return kOnes[n - 1];
    if (n >= 21 && n <= 59) {
        std::string word = kTens[n / 10 - 2];
        if (n % 10 != 0) word += std::string("-") + kOnes[n % 10 - 1];
        return word;
    }
    return std::to_string(n);
}

namespace {

// The chapter-image settings, read once per chapter from the chapter headings.
struct ChapterImage {
    // Compared as text with the known positions; an unknown one matches none, and no image is set.
    std::string position;
    std::optional<IngestedImage> image;  // ingested when the position needs it
    // Empty when images are off, when no image is chosen, or when one that was needed early could
    // not be ingested.
    std::optional<std::string> reference;
};

// An unknown format falls through to "Chapter" with digits. "none" never gets here, as
// write_opener filters it out. Negative numbers are raised to 0 before the unsigned cast, which
// would otherwise make them huge.
std::string number_markup(const std::string& format, std::int64_t n) {
    if (format == "numeric") return std::to_string(n);
    if (format == "roman") return to_roman(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)));
    if (format == "word") return number_word(n);
    if (format == "chapter_roman")
        return "Chapter " + to_roman(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)));
    if (format == "chapter_word") return "Chapter " + number_word(n);
    return "Chapter " + std::to_string(n);
}

// True for a paragraph without spans or with nothing but white space.
bool is_blank(const std::vector<ydoc::FmtSpan>& spans) {
    for (const auto& span : spans) {
        // Most paragraphs start with a visible ASCII character.
        if (!span.text.empty() && span.text[0] > ' ' && span.text[0] < 0x7F) return false;
        // Bytes of multi-byte characters fail the quick test whether char is signed or not, so
        // they are judged here.
        if (!text_utils::trim_white(std::string_view(span.text)).empty()) return false;
    }
    return true;
}

// Collects the opener in a string of its own and wraps it in tlw-snap-open, so the height of all
// its parts together is rounded to whole lines and the body starts on the grid. It also moves the
// chapter number on, so it has to run for each chapter, even when numbers are not shown.
void write_opener(Context& ctx, const ChapterInput& chapter, const std::string& title, ChapterImage& img) {
    const ChapterHeadingsSettings& h = ctx.settings.chapter_headings;
    const double size = ctx.d.size;
    const std::string image_align = typst_alignment(h.image_align);
    const double width_pct = h.image_width_pct;
    std::string o;

    // Called once at each possible place, from top to bottom, and writes only at the place the
    // settings name. An image that cannot be ingested leaves no space behind.
    auto place_chapter_image = [&](std::string_view position) {
        if (!img.reference || img.position != position) return;
        auto ingested = ingest_image(*img.reference, ctx.result.images, ctx.source.images);
        if (!ingested) return;
        o += "#align(" + image_align + ")[#image(\"" + ingested->path +
             "\", width: " + fmt_num(std::clamp(width_pct, 1.0, 100.0)) + "%)]\n#v(" + fmt_num(0.5 * size) + "pt)\n";
    };

    // For a cover the image fills the block and the heading is laid over it. Placed content takes
    // no room in the flow, so the block is as tall as the image. The width may reach 200%, and
    // clip: false lets the excess show beyond the text.
    const bool cover = img.position == "cover_heading" && img.image;
    if (cover) {
        o += "#block(width: 100%, clip: false)[\n  #align(" + image_align + ")[#image(\"" + img.image->path +
             "\", width: " + fmt_num(std::clamp(width_pct, 1.0, 200.0)) + "%)]\n";
        o += "  #place(top + center)[\n";
        if (h.image_light_text) o += "    #set text(fill: white)\n";
    }
    if (h.sink_em > 0) o += "#v(" + fmt_num(h.sink_em * size) + "pt)\n";
    const std::string thickness = fmt_num(h.rule_thickness_pt);
    if (h.rule_above) {
        o += "#line(length: 100%, stroke: " + thickness + "pt)\n#v(" + fmt_num(0.5 * size) + "pt)\n";
    }
    place_chapter_image("above_number");
    // Counts even when no number is displayed. An excluded chapter uses up no number: with an
    // excluded one between two others, those are 1 and 2.
    if (!chapter.exclude_from_numbering) ++ctx.chapter_number;
    const bool title_enabled = h.title_enabled;
    const std::string& format = h.number_format;
    if (h.number_enabled && format != "none") {
        std::optional<std::string> markup;
        if (!chapter.exclude_from_numbering) {
            markup = number_markup(format, ctx.chapter_number);
        } else if (chapter.use_title_as_number && !title_enabled) {
            markup = title;
        }
        // The space below belongs to the number and is left out with it.
        if (markup) {
            emit_heading_element(o, h.number, *markup);
            o += "#v(" + fmt_num(h.space_number_title_em * size) + "pt)\n";
        }
    }
    place_chapter_image("between_number_title");
    // The title arrives already escaped, and a second escape would print the backslashes. The
    // subtitle comes raw from the chapter and is escaped below.
    if (title_enabled) emit_heading_element(o, h.title, title);
    place_chapter_image("between_title_subtitle");
    if (h.subtitle_enabled && !chapter.subtitle.empty()) {
        o += "#v(" + fmt_num(h.space_title_subtitle_em * size) + "pt)\n";
        emit_heading_element(o, h.subtitle, escape_typst(chapter.subtitle));
    }
    place_chapter_image("below_heading");
    if (h.rule_below) {
        o += "#v(" + fmt_num(0.5 * size) + "pt)\n#line(length: 100%, stroke: " + thickness + "pt)\n";
    }
    // Closes the placed heading and the cover block. The space after the heading follows outside
    // them, so it adds to the measured height below the image.
    if (cover) o += "  ]\n]\n";
    o += "#v(" + fmt_num(h.space_after_heading_em * size) + "pt)\n";

    ctx.body += "#tlw-snap-open[\n";
    ctx.body += o;
    ctx.body += "]\n";
}

// The dinkus: three escaped asterisks.
constexpr const char* kDinkus = "\\* \\* \\*";

// Sets the break's mark in a band of whole lines, so the text below stays on the grid whatever the
// height of the mark.
void write_scene_break(Context& ctx) {
    const BreaksSettings& b = ctx.settings.breaks;
    const std::string& style = b.style;
    std::string mark;
    if (style == "asterism") {
        mark = "\u2042";
    } else if (style == "rule") {
        mark = "#line(length: 25%, stroke: 0.6pt)";
    } else if (style == "custom") {
        mark = escape_typst(b.custom_text);
    } else if (style == "image") {
        // The dinkus stands in first and is replaced only once an image has been ingested, so a
        // missing image still leaves a visible break. An unknown style gets it too.
        mark = kDinkus;
        if (b.image_id) {
            auto image =
                ingest_image("tlw-image://" + std::to_string(*b.image_id), ctx.result.images, ctx.source.images);
            if (image) {
                const double w = std::clamp(b.image_width_pct, 1.0, 100.0);
                mark = "#image(\"" + image->path + "\", width: " + fmt_num(w) + "%)";
            }
        }
    } else if (style != "none" && style != "blank") {
        mark = kDinkus;
    }
    const double above = b.space_above_em;
    const double below = b.space_below_em;
    const double sum = above + below;
    // Shares the band's spare height in the ratio of the two spaces, including what rounding to
    // whole lines adds. With 1 em above, 0.5 em below and size 10, pad is 15pt and the weight
    // 0.667. Two zero spaces centre the mark and avoid dividing by zero.
    const double weight = sum > 0 ? above / sum : 0.5;
    ctx.body += std::string("#tlw-snap-band(sticky: ") + (b.keep_with_content ? "true" : "false") +
                ", pad: " + fmt_num(sum * ctx.d.size) + "pt, top-weight: " + fmt_num(weight) + ")[\n";
    ctx.body += "  #set par(first-line-indent: 0em, justify: false)\n";
    // "none" and "blank" leave the mark empty, but the band still takes up its lines as a white
    // gap.
    if (!mark.empty()) ctx.body += "  #align(center)[" + mark + "]\n";
    ctx.body += "]\n\n";
}

// Switches line counting on for the rest of the chapter's body: each line gets a number that draws
// nothing but a mark at its baseline, which the engine reports (the numbers stand in the margin,
// so the text does not move).
void write_line_counting(Context& ctx) { ctx.body += "#set par.line(numbering: _ => [#metadata(none) <tlw-line>])\n"; }

// The entry that sets a paragraph with many long-word characters first-fit, after another entry.
std::string first_fit_entry(const std::vector<FmtSpan>& spans) {
    return needs_first_fit_lines(spans) ? ", linebreaks: \"simple\"" : "";
}

// Counts the bytes of the span texts, so a letter stored in several bytes counts more than once.
std::uint64_t text_chars(const ydoc::ChapterBlock& block) {
    std::uint64_t n = 0;
    for (const auto& span : block.spans) n += span.text.size();
    return n;
}

// Writes the blocks in order and steers by two flags: no_indent holds for the first paragraph of
// the body and after a break, opening for the paragraph that may get a drop cap or small caps.
// Only ordinary paragraphs get a number; aligned, opening and blank ones do not. The numbering
// therefore depends on the blocks and settings alone, and stays the same when only the tracking
// changes.
void write_body(Context& ctx, const ChapterInput& chapter) {
    const Derived& d = ctx.d;
    // The part runs from this bracket to its closing one. The brackets also confine the set rules
    // to this chapter, so line counting switched on here ends with it.
    const std::size_t part_start = ctx.body.size();
    ctx.body += "#[\n";
    ctx.body += "#set text(font: \"" + escape_typst_in_string(d.body_font) + "\", size: " + fmt_num(d.size) +
                "pt, top-edge: " + fmt_num(d.top_edge) + "pt, bottom-edge: " + fmt_num(d.bottom_edge) +
                "pt, hyphenate: " + (d.hyphens ? "true" : "false") + ")\n";
    ctx.body += "#set par(leading: " + fmt_num(d.leading) + "pt, first-line-indent: " + fmt_num(d.indent_em) +
                "em, justify: " + (d.justify ? "true" : "false") + ", spacing: " + fmt_num(d.paragraph_spacing) +
                "pt)\n";
    const ParagraphSettings& paragraph = ctx.settings.paragraph;
    const std::string& apply_when = paragraph.apply_when;
    // This decides only about paragraphs after scene breaks; the chapter's first one counts as an
    // opening in any case.
    const bool opening_after_breaks = apply_when == "breaks" || apply_when == "both";
    const bool opening_treatment = paragraph.drop_cap_enabled || paragraph.small_caps_enabled;
    // Counting that starts at the chapter's first paragraph starts with the body.
    const std::uint64_t first_number = ctx.result.paragraph_count;
    // A chapter without numbered paragraphs leaves the count where it was, so it shares its first
    // number with the next chapter, and both are then counted.
    bool counting = ctx.count_lines_from.count(first_number) > 0;
    ChapterParagraphs numbered{.first = first_number, .chars_to_end = {}};
    std::uint64_t chars = 0;  // text written so far; becomes each paragraph's distance to the end below
    if (counting) write_line_counting(ctx);
    bool no_indent = true;
    bool opening = true;
    const auto& blocks = chapter.blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        // Added for every block, blank ones too, before the branches below, so the start of a
        // paragraph is this sum less its own text.
        chars += text_chars(block);
        if (block.kind == ydoc::ChapterBlock::Kind::Separator) {
            write_scene_break(ctx);
            no_indent = true;
            // A break that comes before any paragraph keeps the opening still to come, even when
            // breaks do not start a new one.
            opening = opening || opening_after_breaks;
            continue;
        }
        // Skipped without touching the flags, so a blank block after a break does not use up the
        // unindented paragraph or the opening.
        if (is_blank(block.spans)) continue;
        // An aligned paragraph comes before the opening test and clears the flag afterwards, so a
        // centred first line ends the opening and the next paragraph gets no drop cap.
        if (block.align == 1 || block.align == 2) {
            ctx.body += std::string("#align(") + (block.align == 1 ? "center" : "right") +
                        ")[#par(first-line-indent: 0em, justify: false" + first_fit_entry(block.spans) + ")[" +
                        spans_to_typst(block.spans) + "]]\n\n";
        } else if (opening && opening_treatment) {
            // Takes no paragraph number, nor do the paragraphs it absorbs.
            const std::size_t next = write_opening_paragraph(ctx, blocks, i);
            for (std::size_t j = i + 1; j < next; ++j) chars += text_chars(blocks[j]);
            // The opening may take in following blocks. Their text was counted just above, and the
            // loop's own step then moves on to next.
            i = next - 1;
        } else {
            const std::uint64_t number = ctx.result.paragraph_count;
            // Holds the paragraph's start for now and is turned round after the loop. Paragraphs
            // of 100, 50 and 200 start at 0, 100 and 150; with a total of 350 they end up as 350,
            // 250 and 200.
            numbered.chars_to_end.push_back(chars - text_chars(block));
            // Written ahead of the paragraph so that its own first line is counted, and only once,
            // since the rule holds to the end of the body.
            if (!counting && ctx.count_lines_from.count(number)) {
                write_line_counting(ctx);
                counting = true;
            }
            auto found = ctx.tracking.find(number);
            const bool first_fit = needs_first_fit_lines(block.spans);
            // A call to par is needed only for a departure from the body's settings. With both
            // reasons the entries are joined by a comma; plain paragraphs stay bare text, which
            // keeps the markup small.
            const bool wrapped = no_indent || first_fit;
            if (wrapped) {
                ctx.body += "#par(";
                ctx.body += no_indent ? "first-line-indent: 0em" : "";
                ctx.body += no_indent && first_fit ? ", " : "";
                ctx.body += first_fit ? "linebreaks: \"simple\"" : "";
                ctx.body += ")[";
            }
            if (found != ctx.tracking.end() && found->second != 0) {
                // Rare: only paragraphs that widow fitting tightens.
                ctx.body += tag_paragraph(number, spans_to_typst(block.spans), found->second);
            } else {
                // tag_paragraph without a tracking, written in place.
                ctx.body += "#metadata(none) <tlw-par-";
                ctx.body += std::to_string(number);
                ctx.body += '>';
                append_spans_typst(ctx.body, block.spans);
            }
            ctx.body += wrapped ? "]\n\n" : "\n\n";
            // Raised only after the number has served the label, the tracking and the line
            // counting, so the three agree on one paragraph.
            ++ctx.result.paragraph_count;
        }
        no_indent = false;
        opening = false;
    }
    ctx.body += "]";
    // Taken right after the closing bracket, so the newline below stays outside the part.
    ctx.result.parts.emplace_back(part_start, ctx.body.size());
    for (auto& c : numbered.chars_to_end) c = chars - c;
    ctx.result.chapters.push_back(std::move(numbered));
    ctx.body += "\n";
}

}  // namespace

// Writes one chapter from its page break to the end of its body. The opener comes before the body
// because both append to the same text, and the result's entry for the chapter exists only once
// write_body has run.
void write_chapter(Context& ctx, const ChapterInput& chapter, std::size_t index) {
    const ChapterHeadingsSettings& h = ctx.settings.chapter_headings;
    // Taken before the page break, so the chapter's range includes it. The label comes after the
    // break and so lands on the new page.
    const std::size_t start = ctx.body.size();
    // The first chapter needs no break: it either starts the document or follows the break after
    // the last front page.
    if (index > 0) {
        const std::string& start_on = h.start_on;
        if (start_on == "recto") {
            ctx.body += "#pagebreak(to: \"odd\")\n\n";
        } else if (start_on == "verso") {
            ctx.body += "#pagebreak(to: \"even\")\n\n";
        } else {
            ctx.body += "#pagebreak()\n\n";
        }
    }
    write_section_label(ctx, "tlw-ch-" + std::to_string(chapter.id));
    const std::string title = escape_typst(chapter.title);

    ChapterImage img;
    if (h.image_enabled) {
        std::optional<std::int64_t> id = h.image_individual ? chapter.chapter_image_id : h.image_default_id;
        if (id) img.reference = "tlw-image://" + std::to_string(*id);
    }
    img.position = h.image_position;
    // These two positions are ingested now, because the page or cover is written only if the image
    // is really there. The others wait until the opener reaches their place.
    if (img.reference && (img.position == "dedicated_page" || img.position == "cover_heading")) {
        img.image = ingest_image(*img.reference, ctx.result.images, ctx.source.images);
        if (!img.image) img.reference.reset();
    }
    if (img.position == "dedicated_page" && img.image) {
        // Fills the sheet including the bleed. It is a page of its own, so the break above applies
        // to it and the heading follows on the next page.
        ctx.body += "#page(margin: 0pt)[#image(\"" + img.image->path + "\", width: " + fmt_num(ctx.d.page_width_in) +
                    "in, height: " + fmt_num(ctx.d.page_height_in) + "in, fit: \"cover\")]\n\n";
    }
    // This heading is what the running heads look for when they stay off chapter openings, so it
    // is written even when the visible title is switched off.
    ctx.body += "#heading(level: 1, outlined: true)[" + title + "]\n";
    write_opener(ctx, chapter, title, img);
    write_body(ctx, chapter);
    // back() is the entry write_body has just added; set any earlier, this would change the
    // previous chapter's start.
    ctx.result.chapters.back().markup_start = start;
}

}  // namespace tlw::format::detail
