/*
 * Gives the program its built-in serif fonts as a read-only list of file names and byte spans,
 * over data that is linked in as C symbols and not copied.
 */
#include "format/fonts_embedded.hpp"

#include <array>
#include <cstddef>

// C linkage keeps these names unmangled. An array declared without a bound has no sizeof here, so
// each one comes with its own length symbol.
extern "C" const unsigned char tlw_font_serif_regular[];
extern "C" const std::size_t tlw_font_serif_regular_size;
extern "C" const unsigned char tlw_font_serif_bold[];
extern "C" const std::size_t tlw_font_serif_bold_size;
extern "C" const unsigned char tlw_font_serif_italic[];
extern "C" const std::size_t tlw_font_serif_italic_size;
extern "C" const unsigned char tlw_font_serif_bold_italic[];
extern "C" const std::size_t tlw_font_serif_bold_italic_size;

namespace tlw::format {

std::span<const EmbeddedFace> embedded_serif_faces() {
    // Static, because the returned span only points at this array and must outlive the call.
    static const std::array<EmbeddedFace, 4> faces{{
        {"LiberationSerif-Regular.ttf", {tlw_font_serif_regular, tlw_font_serif_regular_size}},
        {"LiberationSerif-Bold.ttf", {tlw_font_serif_bold, tlw_font_serif_bold_size}},
        {"LiberationSerif-Italic.ttf", {tlw_font_serif_italic, tlw_font_serif_italic_size}},
        {"LiberationSerif-BoldItalic.ttf", {tlw_font_serif_bold_italic, tlw_font_serif_bold_italic_size}},
    }};
    return faces;
}

}  // namespace tlw::format
