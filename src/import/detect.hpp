#pragma once
// Chapter-break proposals over imported blocks: heading blocks, blocks that start a page, blocks
// whose short text reads like a chapter label, and text after three or more empty blocks. "auto"
// tries them in that order and keeps the first that finds a plausible number of chapters. A
// proposal never fails: when nothing is found, block 0 is offered as the one chapter.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.hpp"

namespace tlw::import {

/// The breaks and the name of the method that produced them.
struct Proposal {
    std::vector<DetectedBreak> breaks;
    std::string method;
};

/// The fewest and most breaks "auto" accepts from a method.
inline constexpr std::size_t auto_min_breaks = 2;
inline constexpr std::size_t auto_max_breaks = 500;

/// The proposal for `method` ("auto" when none): "auto", "none", one of the four methods, or any
/// other name (which finds nothing).
Proposal propose_breaks(const std::vector<ImportBlock>& blocks, const std::optional<std::string>& method);

/// The breaks one method finds: "heading", "page_break", "pattern" or "blank_lines"; any other
/// name finds none.
std::vector<DetectedBreak> run_detection(const std::vector<ImportBlock>& blocks, std::string_view method);

/// A chapter title from a block's text: trimmed, "Chapter {n + 1}" when empty, cut to 77
/// characters and "…" when longer than 80.
std::string trim_title(std::string_view text, std::size_t n);

}  // namespace tlw::import
