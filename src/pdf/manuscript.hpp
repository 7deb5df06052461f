#pragma once
// The plain manuscript PDF: a title page, then every chapter on a new page with a centred bold
// heading, its paragraphs, scene breaks and lists, and the page number at the foot of every page
// after the title page, in A4 or the 5 × 8 inch book format, set in the family it is handed.
//
// It reads only what it is handed (chapter titles and document bytes), keeps nothing between
// exports and writes no file: the caller decides where the bytes go.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.hpp"
#include "ydoc/blocks.hpp"

namespace tlw::pdf {

/// The sizes of one page format, lengths in millimetres and sizes in points.
struct PageFormat {
    double width = 0;
    double height = 0;
    double margin_top = 0;
    double margin_right = 0;
    double margin_bottom = 0;
    double margin_left = 0;
    double body_size = 0;
    double title_size = 0;
    double heading_size = 0;
    double number_size = 9;
    double line_spacing = 1.5;
};

/// The book format (127 × 203 mm) for exactly "book", A4 for any other text.
PageFormat page_format_of(std::string_view format);

/// One chapter as the export reads it.
struct ManuscriptChapter {
    std::string title;
    std::span<const std::uint8_t> content;  // the stored chapter document
};

/// One paragraph of spans: bold and italic choose the face, a hard-break span ends the line, other
/// formatting is dropped; alignment 1 centre, 2 right, anything else left.
Paragraph spans_to_pdf_paragraph(const std::vector<ydoc::FmtSpan>& spans, ydoc::Align align);

/// The page decoration of the manuscript: the margins, and from the second page on the page number
/// ("1" on the second page) centred at 9 pt at the top of the bottom 8 mm of the margin area,
/// which the content does not use.
struct NumberedPageDecorator {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;
    unsigned counter = 0;

    Area operator()(PageCanvas& canvas, const Area& page, const Style& style);
};

/// The elements of the manuscript: the title page, then each chapter followed by a page break.
std::vector<Element> manuscript_elements(const std::string& title, const std::vector<ManuscriptChapter>& chapters,
                                         const PageFormat& format);

/// The whole manuscript PDF. A face the generator rejects gives Error("Font error: {reason}"); the
/// generator's own failures pass through with their text.
std::vector<std::uint8_t> manuscript_pdf(std::span<const FaceBytes> faces, const std::string& title,
                                         const std::vector<ManuscriptChapter>& chapters, std::string_view format);

}  // namespace tlw::pdf
