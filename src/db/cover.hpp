#pragma once
// The active book's cover: the image whose id the book setting `cover_image_id` holds (or, in files
// from before books, the project-wide setting of that name), read from the image store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// A cover image: the stored bytes (not the reduced preview) and their media type.
struct BookCoverData {
    std::vector<std::uint8_t> data;
    std::string mime_type;
};

/// {"data": [bytes...], "mime_type": ...}
json to_json(const BookCoverData& cover);

/// The active book's cover, or none when there is no cover setting, the id does not parse, the
/// image is gone or any read fails. Never throws a storage error.
std::optional<BookCoverData> read_cover_blob(Connection& conn);

}  // namespace tlw::db
