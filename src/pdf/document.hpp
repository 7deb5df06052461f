#pragma once
// The simple PDF document generator: a family of four TrueType faces loaded from bytes, a default
// style, a paper size, a document title and a page-decoration hook, and a flat list of elements
// (gaps measured in lines, paragraphs of styled text parts, bulleted and numbered lists, page
// breaks) laid out page by page onto cairo's PDF surface and answered as the file's bytes.
//
// Invariants: lengths are in millimetres and font sizes in points at this interface; lines wrap at
// ICU's line-break opportunities (a word wider than the line is cut between characters); a gap
// never runs onto the next page; a page break always begins a new page; a paragraph or list splits
// between pages only between lines. It never writes a file and never reads a system font: every
// error is thrown as a tlw::Error with the generator's text.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tlw::pdf {

/// One font file's bytes, named for error texts.
struct FaceBytes {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};

/// The four faces of a family, loaded through FreeType. Throws Error with FreeType's reason when a
/// face is not a font it can read or not an SFNT (TrueType) font.
class FontFamily {
public:
    /// `faces` in the order Regular, Bold, Italic, Bold Italic; the bytes are copied.
    static FontFamily load(std::span<const FaceBytes> faces);
    FontFamily(FontFamily&&) noexcept;
    FontFamily& operator=(FontFamily&&) noexcept;
    ~FontFamily();

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit FontFamily(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// A rectangle on the page, in millimetres from the top left corner.
struct Area {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

/// The default style of a document: body size in points and line spacing (a factor of the regular
/// face's line height).
struct Style {
    double size = 12;
    double line_spacing = 1;
};

enum class Align { Left, Center, Right };

/// A run of text in one face. `size` 0 takes the surrounding style's size. A part with
/// `line_break` set holds no text and ends the current line.
struct TextPart {
    std::string text;
    bool bold = false;
    bool italic = false;
    double size = 0;
    bool line_break = false;
};

struct Paragraph {
    std::vector<TextPart> parts;
    Align align = Align::Left;
};

/// Vertical space of `lines` body lines, cut at the end of the page.
struct Gap {
    double lines = 1;
};

/// A bulleted (en dash) or numbered ("n.") list: each item indented 10 mm, its mark 2 mm before
/// the text on the item's first line.
struct List {
    bool numbered = false;
    std::vector<Paragraph> items;
};

struct PageBreak {};

using Element = std::variant<Gap, Paragraph, List, PageBreak>;

struct Renderer;

/// What a page decoration may draw on its page.
class PageCanvas {
public:
    explicit PageCanvas(Renderer& renderer) : renderer_(&renderer) {}
    /// Sets `paragraph` in `style` from the top of `area`; throws Error when it does not fit.
    void draw_paragraph(const Paragraph& paragraph, const Area& area, const Style& style);

private:
    Renderer* renderer_;
};

/// Called once at the start of every page, in page order, with the page's full area and the
/// default style; answers the area left for content.
using PageDecorator = std::function<Area(PageCanvas& canvas, const Area& page, const Style& style)>;

struct DocumentSetup {
    double paper_width = 210;  // mm
    double paper_height = 297;
    Style style;
    std::string title;  // the PDF metadata title
    PageDecorator decorator;
};

/// Lays out `elements` and answers the PDF file's bytes; throws Error with the generator's text
/// when a page decoration fails, an element cannot be placed even on an empty page, or cairo fails.
std::vector<std::uint8_t> render(const FontFamily& family, const DocumentSetup& setup,
                                 const std::vector<Element>& elements);

}  // namespace tlw::pdf
