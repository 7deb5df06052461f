#pragma once
// Helpers of the image tests: a project database in a temporary folder, pictures made in memory
// with distinct pixels, and EXIF orientation blocks placed into JPEG, PNG and WebP files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "images/codec.hpp"
#include "support/temp_dir.hpp"

namespace tlw::images::testing {

using Bytes = std::vector<std::uint8_t>;

using tlw::testing::TempDir;

/// A project database with the full schema and one book.
db::Connection open_project(const std::string& path);

/// A picture whose every sample differs from its neighbours' (derived from position and channel).
Picture pattern(std::uint32_t width, std::uint32_t height, int channels, int bytes_per_sample);

/// A picture filled with pseudo-random samples (incompressible, for size thresholds).
Picture noise(std::uint32_t width, std::uint32_t height, int channels, std::uint32_t seed = 1);

/// A TIFF block whose IFD0 holds Orientation = `value` (after one unrelated entry).
Bytes tiff_with_orientation(int value, bool big_endian);

/// The file with an EXIF block holding `tiff` in the container's own place.
Bytes jpeg_with_exif(const Bytes& jpeg, const Bytes& tiff);
Bytes png_with_exif(const Bytes& png, const Bytes& tiff);
Bytes webp_with_exif(const Bytes& webp, const Bytes& tiff);

/// A lossless WebP of an RGB or RGBA picture.
Bytes encode_webp(const Picture& picture);

/// A lossless two-frame animated WebP of RGBA pictures (first frame `first`, then its inverse).
Bytes encode_webp_animation(const Picture& first);

/// A progressive JPEG of an 8-bit RGB picture, without chroma subsampling.
Bytes encode_progressive_jpeg(const Picture& rgb);

/// stb_image_resize's triangle filter on an 8-bit picture without alpha (an oracle for `resize`).
bool stb_triangle_resize(const Picture& picture, std::uint32_t width, std::uint32_t height, std::uint8_t* out);

/// Reads a whole file.
Bytes read_file(const std::filesystem::path& path);

}  // namespace tlw::images::testing
