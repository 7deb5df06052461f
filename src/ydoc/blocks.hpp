#pragma once
// Formatted spans and blocks of a chapter for typesetting (ChapterBlock) and for the plain PDF
// (PdfBlock). Both readers take stored bytes, never fail, and read the text as it was before
// pending tracked changes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ydoc/doc.hpp"

namespace tlw::ydoc {

/// A run of text with one formatting.
struct FmtSpan {
    std::string text;
    std::optional<std::string> font_size;    // `fontSize` of a textStyle mark, as stored
    std::optional<std::string> font_family;  // `fontFamily` of a textStyle mark, as stored
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool superscript = false;
    bool subscript = false;

    bool operator==(const FmtSpan&) const = default;
};

/// Text of the span that stands for a hard break: the typesetter's forced line break.
inline constexpr std::string_view kHardBreakText = " \\\n";

/// Alignment: 0 left, 1 center, 2 right, 3 justify.
using Align = uint8_t;

/// One typesetting block: a paragraph of spans or a scene break.
struct ChapterBlock {
    enum class Kind { Paragraph, Separator };
    Kind kind = Kind::Paragraph;
    std::vector<FmtSpan> spans;  // Paragraph only
    Align align = 0;             // Paragraph only
};

/// One block of the plain PDF: a paragraph, a rule, or a bulleted or numbered list.
struct PdfBlock {
    enum class Kind { Paragraph, Rule, BulletList, OrderedList };
    Kind kind = Kind::Paragraph;
    std::vector<FmtSpan> spans;               // Paragraph only
    Align align = 0;                          // Paragraph only
    std::vector<std::vector<FmtSpan>> items;  // lists only
};

/// Typesetting blocks of stored chapter bytes; empty when they do not decode.
std::vector<ChapterBlock> extract_chapter_blocks_from_bytes(std::span<const uint8_t> bytes);
/// PDF blocks of stored chapter bytes; empty when they do not decode.
std::vector<PdfBlock> extract_pdf_blocks_from_bytes(std::span<const uint8_t> bytes);
/// Appends the typesetting blocks of one node.
void collect_blocks_from_node(const Node& node, std::vector<ChapterBlock>& out);
/// Appends the PDF blocks of one node.
void collect_pdf_blocks_from_node(const Node& node, std::vector<PdfBlock>& out);
/// Spans of an element's direct children (text nodes and hard breaks).
std::vector<FmtSpan> extract_spans_from_element(const Node& element);
/// Spans of a text node, tracked insertions and embedded values left out.
std::vector<FmtSpan> extract_spans_from_xmltext(const Node& text);
/// Items of a list element, one per `listItem`, paragraphs joined by a one-space span.
std::vector<std::vector<FmtSpan>> extract_list_items(const Node& list);
/// Alignment from the element's `textAlign` attribute.
Align read_block_align(const Node& element);

}  // namespace tlw::ydoc
