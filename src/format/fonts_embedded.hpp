#pragma once
// The serif faces the executable carries (Liberation Serif 2.1.5, TrueType): the typesetting engine
// gets them beside the system fonts, and they are what a document falls back on when a profile
// names no font that is installed.
#include <cstdint>
#include <span>
#include <string_view>

namespace tlw::format {

/// One embedded font file.
struct EmbeddedFace {
    std::string_view name;                // e.g. "LiberationSerif-Regular.ttf"
    std::span<const std::uint8_t> bytes;  // the whole file
};

/// The four faces in their fixed order: Regular, Bold, Italic, Bold Italic.
std::span<const EmbeddedFace> embedded_serif_faces();

}  // namespace tlw::format
