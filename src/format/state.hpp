#pragma once
// format — typesetting: the helper process that runs the Typst engine (engine.hpp), the system font
// catalogue (fonts.hpp), the compile of generated markup into a kept document (compile.hpp) and the
// records the shared typesetting state holds (this file).
//
// Invariants: the engine reads nothing from disk but its fonts and cached packages; every image a
// markup uses is handed over from memory. A compiled document is immutable once made: its pages
// were split when it was compiled and stay with it, whatever happens to the engine afterwards.
// Nothing in this module downloads anything.
#include <cstdint>
#include <filesystem>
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

/// One successful compile: its page count, where the labels it was asked about landed, and every
/// page as a standalone SVG.
struct CompiledDocument {
    std::uint64_t page_count = 0;
    std::vector<std::string> labels;                            // the section labels asked about
    std::vector<std::optional<std::uint64_t>> label_pages;      // 0-based page of each, none when absent
    std::vector<std::optional<std::uint64_t>> paragraph_pages;  // of "tlw-par-0" … in order
    std::vector<std::string> pages;                             // SVG of every page, in order
    std::uint64_t engine_compile = 0;                           // the engine's compile id, for its PDF
    double engine_ms = 0;                                       // the compile inside the engine
    double svg_ms = 0;                                          // rendering and splitting its pages
};

}  // namespace tlw::format
