/*
 * Turns chapter titles and stored chapter bytes into a flat list of layout elements and has the
 * PDF generator render them. The entry point picks the page measures, loads the faces, then hands
 * over the elements together with a decorator that the renderer calls at the start of each page.
 * Chapter content is parsed into blocks, and each block becomes paragraphs, gaps or a list. The
 * only state that changes during rendering is the decorator's page counter, so page numbers depend
 * on those calls coming once per page and in order.
 */
#include "pdf/manuscript.hpp"

#include "base/errors.hpp"
#include "text_utils/unicode.hpp"

namespace tlw::pdf {
namespace {

// Must stay tall enough for one 9 pt line at the body's line spacing, because draw_paragraph
// throws when the text does not fit.
constexpr double kNumberStripMm = 8;

// True when at least one span has text other than white space.
bool has_text(const std::vector<ydoc::FmtSpan>& spans) {
    for (const auto& span : spans) {
        if (!text_utils::trim_white(std::string_view(span.text)).empty()) {
            return true;
        }
    }
    return false;
}

Paragraph single(const std::string& text, bool bold, double size, Align align) {
    Paragraph p;
    p.parts.push_back(TextPart{text, bold, false, size, false});
    p.align = align;
    return p;
}

void add_blocks(std::vector<Element>& out, const std::vector<ydoc::PdfBlock>& blocks) {
    for (const auto& block : blocks) {
        switch (block.kind) {
            case ydoc::PdfBlock::Kind::Paragraph:
                // A blank paragraph adds no element at all, so empty lines in a chapter leave no
                // vertical space.
                if (has_text(block.spans)) {
                    out.emplace_back(spans_to_pdf_paragraph(block.spans, block.align));
                }
                break;
            case ydoc::PdfBlock::Kind::Rule:
                out.emplace_back(Gap{0.5});
                // En spaces between the asterisks: with word spaces, text extraction reads the evenly
                // spaced single characters as one letter-spaced word ("***").
                out.emplace_back(single("*\u2002*\u2002*", false, 0, Align::Center));
                out.emplace_back(Gap{0.5});
                break;
            case ydoc::PdfBlock::Kind::BulletList:
            case ydoc::PdfBlock::Kind::OrderedList: {
                List list;
                list.numbered = block.kind == ydoc::PdfBlock::Kind::OrderedList;
                for (const auto& item : block.items) {
                    // Blank items are dropped before layout: items "a", " ", "b" give a list of
                    // two.
                    if (has_text(item)) {
                        list.items.push_back(spans_to_pdf_paragraph(item, 0));
                    }
                }
                out.emplace_back(std::move(list));
                break;
            }
        }
    }
}

}  // namespace

PageFormat page_format_of(std::string_view format) {
    if (format == "book") {
        // Positional values in the field order of PageFormat, margins running top, right, bottom,
        // left. The text is 127 - 12 - 12 = 103 mm wide here, and 210 - 25 - 25 = 160 mm on A4.
        return PageFormat{127, 203, 15, 12, 20, 12, 10, 18, 14, 9, 1.5};
    }
    return PageFormat{210, 297, 25, 25, 30, 25, 12, 24, 16, 9, 1.5};
}

Paragraph spans_to_pdf_paragraph(const std::vector<ydoc::FmtSpan>& spans, ydoc::Align align) {
    Paragraph p;
    p.align = align == 1 ? Align::Center : align == 2 ? Align::Right : Align::Left;
    for (const auto& span : spans) {
        if (span.text.empty()) {
            continue;
        }
        TextPart part;
        // Only a span equal to the break text as a whole ends the line. Other parts keep size 0
        // and so take the body size.
        if (span.text == ydoc::kHardBreakText) {
            part.line_break = true;
        } else {
            part.text = span.text;
            part.bold = span.bold;
            part.italic = span.italic;
        }
        p.parts.push_back(std::move(part));
    }
    return p;
}

Area NumberedPageDecorator::operator()(PageCanvas& canvas, const Area& page, const Style& style) {
    // The old value is the page's number: 0 for the title page, which returns before anything is
    // drawn.
    unsigned n = counter++;
    Area area{page.x + left, page.y + top, page.width - left - right, page.height - top - bottom};
    if (n == 0) {
        return area;
    }
    // On A4 the margin area runs from 25 to 267 mm, so the strip starts at 259 mm, where the
    // content area returned below ends.
    Area strip{area.x, area.y + area.height - kNumberStripMm, area.width, kNumberStripMm};
    Style number_style = style;
    number_style.size = 9;
    canvas.draw_paragraph(single(std::to_string(n), false, 9, Align::Center), strip, number_style);
    area.height -= kNumberStripMm;
    return area;
}

std::vector<Element> manuscript_elements(const std::string& title, const std::vector<ManuscriptChapter>& chapters,
                                         const PageFormat& format) {
    std::vector<Element> out;
    out.emplace_back(Gap{5});
    out.emplace_back(single(title, true, format.title_size, Align::Center));
    out.emplace_back(Gap{20});
    out.emplace_back(PageBreak{});
    for (const auto& chapter : chapters) {
        out.emplace_back(single(chapter.title, true, format.heading_size, Align::Center));
        out.emplace_back(Gap{1});
        add_blocks(out, ydoc::extract_pdf_blocks_from_bytes(chapter.content));
        out.emplace_back(PageBreak{});
    }
    return out;
}

std::vector<std::uint8_t> manuscript_pdf(std::span<const FaceBytes> faces, const std::string& title,
                                         const std::vector<ManuscriptChapter>& chapters, std::string_view format) {
    PageFormat f = page_format_of(format);
    // FontFamily has no default constructor, so the lambda lets the try block cover loading alone
    // and still initialise the variable.
    FontFamily family = [&] {
        try {
            return FontFamily::load(faces);
        } catch (const Error& e) {
            throw Error(std::string("Font error: ") + e.what());
        }
    }();
    DocumentSetup setup;
    setup.paper_width = f.width;
    setup.paper_height = f.height;
    setup.style = Style{f.body_size, f.line_spacing};
    setup.title = title;
    // Starting the counter at 0 for each export restarts the numbering.
    setup.decorator = NumberedPageDecorator{f.margin_top, f.margin_right, f.margin_bottom, f.margin_left, 0};
    return render(family, setup, manuscript_elements(title, chapters, f));
}

}  // namespace tlw::pdf
