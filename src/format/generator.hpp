#pragma once
// format — the print typesetting of a book. This header is its document generator:
// `build_typst_markup` writes the whole Typst source of one book for one format profile, a pure
// text builder over what the pipeline hands it (profile, matter pages, chapters with their blocks,
// book texts) that reads nothing from the project itself except images, which it registers in the
// compile's in-memory file table (image_ingest.hpp).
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

#include "db/connection.hpp"
#include "db/format_pages.hpp"
#include "db/format_profiles.hpp"
#include "format/image_ingest.hpp"
#include "ydoc/blocks.hpp"

namespace tlw::format {

// The profile's settings as typed records (format/settings_catalogue.hpp, written at build time).
struct ProfileSettings;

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

/// The Typst document of the book with the profile's settings as read once by
/// `read_profile_settings` (a compile that generates several times reads them once). `preview`
/// selects preview-sized images.
GeneratedMarkup build_typst_markup(const db::FormatProfile& profile, const ProfileSettings& settings,
                                   const std::vector<db::FormatPage>& front_pages,
                                   const std::vector<ChapterInput>& chapters,
                                   const std::vector<db::FormatPage>& back_pages, const BookTexts& book,
                                   db::Connection& conn, bool preview, const TrackingMap& tracking,
                                   const LineCountStarts& count_lines_from = {});
/// The same, reading the profile's settings first.
GeneratedMarkup build_typst_markup(const db::FormatProfile& profile, const std::vector<db::FormatPage>& front_pages,
                                   const std::vector<ChapterInput>& chapters,
                                   const std::vector<db::FormatPage>& back_pages, const BookTexts& book,
                                   db::Connection& conn, bool preview, const TrackingMap& tracking,
                                   const LineCountStarts& count_lines_from = {});

}  // namespace tlw::format
