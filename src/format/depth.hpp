#pragma once
// Chapter-ending measurement of a typeset book: the text runs of a page read from its SVG, the text
// lines rebuilt from them (or, on a document compiled without its pages, the body lines the engine
// counted), the book's line pitch, and the report of chapters that end with only a few body lines
// on their last page (widows).
//
// Everything here is a pure measurement over a page-and-line model; nothing fails. A page without
// text has no lines, a label the engine did not find is absent from the section pages, and a book
// without chapter labels or without a measurable pitch gives the empty report. Lengths are points,
// page positions grow downwards, and a run's y is its baseline.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tlw::format {

struct CompiledDocument;

/// One chapter ending that counts as a widow. JSON keys in field order.
struct PageDepth {
    std::uint64_t page = 0;   // 1-based number of the chapter's last page
    std::uint64_t lines = 0;  // body lines on that page
    friend bool operator==(const PageDepth&, const PageDepth&) = default;
};

/// The chapter-ending report; the empty report is every field zero or empty.
struct DepthReport {
    bool fix_widows = false;
    std::uint64_t widow_max_lines = 0;
    std::uint64_t widows = 0;
    std::vector<PageDepth> pages;
};

/// Section label → 0-based page on which it stands.
using SectionPages = std::map<std::string, std::uint64_t>;

/// One text item of a page: its text, baseline, left edge and left edge plus advance width.
struct TextRun {
    std::string text;
    double y = 0;
    double x = 0;
    double x_end = 0;
};

/// One rebuilt line: its runs' texts joined, the first run's baseline, and its horizontal extent.
struct Line {
    std::string text;
    double y = 0;
    double x_min = 0;
    double x_max = 0;
};

/// Appends the text items of one page's SVG (as the engine renders it) to `runs`, in document
/// order: each text group's position is the sum of the translations of the groups around it (the
/// translation part of a matrix; scales and skews are ignored), its text the selectable text the
/// engine writes beside the glyphs, its advance width the width of that text box in page units.
void collect_text_runs(std::string_view page_svg, std::vector<TextRun>& runs);

/// The lines of one page: runs sorted stably by baseline then left edge (values that do not
/// compare count as equal), and a run merged into the line before when their baselines differ by
/// less than 0.01 pt.
std::vector<Line> runs_to_lines(const std::vector<TextRun>& runs);

/// The lines of page `index` (0-based); asked only for body pages, each at most once.
using PageLinesFn = std::function<std::vector<Line>(std::uint64_t index)>;

/// What a page's lines are: every text line of the rendered page, running heads and folios among
/// them, or only the body lines the engine counted (never a head or a folio; a page with none
/// counts as blank).
enum class LineSource { RenderedPage, CountedBody };

/// The chapter-ending report of a book of `page_count` pages whose sections stand where
/// `sections` says: body pages run from the first chapter start to the first matter page after it
/// (or the end); on rendered pages running heads and folios off the book's baseline grid are
/// trimmed; a chapter's last page is the page before a chapter start, the page before a blank page
/// before one, or the last body page; it is a widow when it carries `widow_max_lines` body lines or
/// fewer.
DepthReport analyze_depth(std::uint64_t page_count, const SectionPages& sections, bool fix_widows,
                          std::uint64_t widow_max_lines, const PageLinesFn& page_lines,
                          LineSource source = LineSource::RenderedPage);

/// The same over a compiled document: its page SVGs when it was rendered, else its counted lines.
DepthReport analyze_depth(const CompiledDocument& doc, const SectionPages& sections, bool fix_widows,
                          std::uint64_t widow_max_lines);

/// The counted body lines of every page of `doc`, one per baseline (marks less than 0.01 pt apart
/// are one line), top to bottom.
std::vector<std::vector<Line>> counted_lines_by_page(const CompiledDocument& doc);

/// The 0-based pages on which chapters start ("tlw-ch-" labels of at least 7 bytes), ascending.
std::vector<std::uint64_t> chapter_starts(const SectionPages& sections);

}  // namespace tlw::format
