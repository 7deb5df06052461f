#pragma once
// Images into the typesetting world. The engine reads an image only as a file of its in-memory
// table. The images a book refers to are read once per compile into an `ImageTable` (the preview
// for page previews, the full image for export; pipeline.hpp reads it), each under a path made from
// its content, so one picture used many times is stored once per compile; `ingest_image` finds the
// image id in a reference and registers that image's bytes. It never fails: a reference of another
// form or an image the table does not hold (missing, or unreadable) gives nothing and the caller
// leaves the image out.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tlw::format {

/// The in-memory files of one compile: path (beginning with "/") to bytes.
using ImageFiles = std::map<std::string, std::vector<std::uint8_t>>;

/// A registered image: "/tlw-img-{hash}.{extension}" and the extension.
struct IngestedImage {
    std::string path;
    std::string extension;
};

/// The image id of "tlw-image://…", "http://tlw-image.localhost/…" or
/// "https://tlw-image.localhost/…": the last path segment before any query or fragment.
std::optional<std::int64_t> parse_image_reference(std::string_view reference);

/// "jpg", "png", "gif", "webp" or "svg" by MIME type; "png" for any other type.
std::string image_extension_for_mime(std::string_view mime);

/// 64-bit FNV-1a.
std::uint64_t fnv1a_64(const std::vector<std::uint8_t>& bytes);

/// One image of the book as a compile sets it: where it is registered, and its bytes.
struct StoredImage {
    IngestedImage file;
    std::vector<std::uint8_t> data;
};

/// The images a book refers to, by image id.
using ImageTable = std::map<std::int64_t, StoredImage>;

/// The image with its path: "/tlw-img-{FNV-1a of the bytes, hex}.{extension by MIME type}".
StoredImage stored_image(std::vector<std::uint8_t> data, std::string_view mime);

/// Registers the referenced image of `images` in `files` and answers where it is.
std::optional<IngestedImage> ingest_image(std::string_view reference, ImageFiles& files, const ImageTable& images);

}  // namespace tlw::format
