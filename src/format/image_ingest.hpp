#pragma once
// Images into the typesetting world. The engine reads an image only as a file of its in-memory
// table; `ingest_image` finds the image id in a reference, loads the stored bytes (the preview for
// page previews, the full image for export), and registers them under a path made from their
// content, so one picture used many times is stored once per compile. It never fails: a reference
// of another form, a missing image or a storage error gives nothing and the caller leaves the
// image out.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"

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

/// Registers the referenced image in `files` and answers where it is.
std::optional<IngestedImage> ingest_image(std::string_view reference, ImageFiles& files, db::Connection& conn,
                                          bool preview);

}  // namespace tlw::format
