#pragma once
// format — the print typesetting of a book. This header is its document generator:
// `build_typst_markup` writes the whole Typst source of one book for one format profile, a pure
// text builder over the book source the pipeline gathers once per compile (trim size, parsed
// settings, matter pages, chapters with their blocks, book texts and the images they refer to); it
// reads nothing from the project itself, and registers the images it sets in the compile's
// in-memory file table (image_ingest.hpp).
//
// Invariants: the same inputs give the same text byte for byte; every plain text enters the markup
// through escape_typst (typst_escape.hpp) and every settings text that lands in code is checked
// against its grammar first (typst_values.hpp); body paragraphs are numbered over the whole book in
// a way that depends only on the chapters and the settings, so that widow fitting can address one
// paragraph from pass to pass. It cannot fail: every missing or malformed setting has a fallback
// and an image that cannot be ingested is left out.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/image_ingest.hpp"
#include "format/matter_page.hpp"
#include "format/settings_catalogue.hpp"
#include "ydoc/blocks.hpp"

namespace tlw::format {

/// One chapter as the pipeline prepares it from its row and its document.
struct ChapterInput {
    std::int64_t id = 0;
    std::string title;
    std::string subtitle;  // empty when none
    std::optional<std::int64_t> chapter_image_id;
    bool exclude_from_numbering = false;
    bool use_title_as_number = false;
    std::vector<ydoc::ChapterBlock> blocks;
};

/// Where one chapter's markup starts, and the numbered paragraphs of its body, for choosing where
/// its line counting starts.
struct ChapterParagraphs {
    /// The number the chapter's first paragraph takes (also when it has none).
    std::uint64_t first = 0;
    /// For each numbered paragraph in order: the characters of text from its start to the body's end.
    std::vector<std::uint64_t> chars_to_end;
    /// The byte of the markup where the chapter starts (the page break before it); its body ends
    /// where its part does.
    std::size_t markup_start = 0;
};

/// The generator's result.
struct GeneratedMarkup {
    std::string markup;
    /// "tlw-fp-{page id}" for each front page, "tlw-ch-{chapter id}" for each chapter, then the back
    /// pages' labels, in document order.
    std::vector<std::string> labels;
    /// Every image ingested while writing, for the typesetting world.
    ImageFiles images;
    /// Paragraph numbers handed out.
    std::uint64_t paragraph_count = 0;
    /// Byte ranges [first, second) of the markup that stand on their own given the names the
    /// markup defines in its first `definitions_end` bytes: each chapter's body, in order. The
    /// engine compiles each from a source of its own, so that a pass that changes a few chapters
    /// lets it keep the work it did on the others.
    std::vector<std::pair<std::size_t, std::size_t>> parts{};
    std::size_t definitions_end = 0;
    /// Each chapter's numbered paragraphs, in order.
    std::vector<ChapterParagraphs> chapters{};
    /// A generous guess at the characters of text one body line holds: more than the widest line
    /// of the narrowest text could give.
    double line_chars = 0;
};

/// Letter-spacing adjustments (em) by paragraph number, chosen by widow fitting.
using TrackingMap = std::map<std::uint64_t, double>;

/// Paragraph numbers from which on each chapter's body lines are counted for widow fitting: the
/// engine then reports each such line's page and baseline, while nothing shows on the page. A
/// chapter's first paragraph counts from the start of its body.
using LineCountStarts = std::set<std::uint64_t>;

/// The book texts that fill the preamble's variables.
struct BookTexts {
    std::string title;
    std::string author_name;    // empty when unset
    std::string series_name;    // empty when unset
    std::string series_number;  // empty when unset
};

/// Everything the generator sets for one book and profile, gathered once per compile
/// (`read_book_source`, pipeline.hpp) and shared by every pass of it.
struct BookSource {
    double trim_width_in = 0;
    double trim_height_in = 0;
    ProfileSettings settings{};
    std::vector<MatterPageInput> front_pages;
    std::vector<MatterPageInput> back_pages;
    std::vector<ChapterInput> chapters;
    BookTexts texts;
    /// The images the settings and the book refer to (`referenced_image_ids`): the previews for
    /// a preview compile, the full images for export. One missing here is left out of the page.
    ImageTable images;
};

/// The trim sizes the typesetting lays out, in inches, and the least width and height of text that
/// the margins must leave on a page.
inline constexpr double kMinTrimIn = 2;
inline constexpr double kMaxTrimIn = 24;
inline constexpr double kMinTextIn = 1;

/// Holds the page to sizes the engine can lay out: the trim to kMinTrimIn … kMaxTrimIn (a NaN
/// to 6 × 9), the outside and inside margins, and the top and bottom margins, shrunk in proportion
/// where a pair leaves less than kMinTextIn of text, and the running heads' insets shrunk the same
/// way to at most half the text width. Lengths that fit are kept as they are.
void hold_page_geometry(BookSource& source);

/// The ids of every image the book may show: the chapter images the settings switch on, the
/// scene-break image, and the images of the matter pages.
std::set<std::int64_t> referenced_image_ids(const BookSource& source);

/// The Typst document of the book.
GeneratedMarkup build_typst_markup(const BookSource& source, const TrackingMap& tracking,
                                   const LineCountStarts& count_lines_from = {});

}  // namespace tlw::format
