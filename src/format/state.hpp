#pragma once
// format — typesetting: the helper process that runs the Typst engine (engine.hpp), the system font
// catalogue (fonts.hpp), the compile of generated markup into a kept document (compile.hpp) and the
// records the shared typesetting state holds (this file).
//
// Invariants: the engine reads nothing from disk but its fonts and cached packages; every image a
// markup uses is handed over from memory. A compiled document is immutable once made: the book's
// PDF is taken from the engine when the document is finished and stays with it, whatever happens to
// the engine afterwards, and its pages are drawn from that PDF one at a time when asked for.
// Nothing in this module downloads anything.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tlw::format {

/// Where the engine looks for cached packages ("@preview/name:version" under
/// <cache_dir>/preview/name/version).
struct PackageStoreSettings {
    std::filesystem::path cache_dir;
};

/// The package cache folder: <user cache>/tlw/typst-packages, or <temp>/tlw-typst-packages when
/// there is no user cache folder.
std::filesystem::path package_cache_dir(const std::filesystem::path& user_cache_dir,
                                        const std::filesystem::path& temp_dir);

/// One counted body line: the 0-based page and the baseline (points from the page top) of a line
/// the markup switched line counting on for.
struct CountedLine {
    std::uint64_t page = 0;
    double y = 0;
    friend bool operator==(const CountedLine&, const CountedLine&) = default;
};

class PdfPages;

/// One successful compile: its page count, where the labels it was asked about landed, its counted
/// body lines, and, once finished, its PDF with the drawer of its pages. (The whole-document SVG
/// split into pages is made only when asked for, for measuring pages against what the engine drew.)
struct CompiledDocument {
    std::uint64_t page_count = 0;
    std::vector<std::string> labels;                            // the section labels asked about
    std::vector<std::optional<std::uint64_t>> label_pages;      // 0-based page of each, none when absent
    std::vector<std::optional<std::uint64_t>> paragraph_pages;  // of "tlw-par-0" … in order
    std::vector<CountedLine> counted_lines;                     // in document order
    bool rendered = false;                                      // true when compiled with `pages`
    std::vector<std::string> pages;                             // SVG of every page, in order
    std::uint64_t engine_compile = 0;                           // the engine's compile id, for its PDF
    double engine_ms = 0;                                       // the compile inside the engine
    double svg_ms = 0;                                          // rendering and splitting its pages
    std::shared_ptr<const std::vector<std::uint8_t>> pdf;       // the finished document's PDF
    std::shared_ptr<PdfPages> pdf_pages;                        // draws one page of `pdf` at a time
};

}  // namespace tlw::format
