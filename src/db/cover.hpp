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

/// The largest cover a home-page card shows: far above any real cover (a full print wrap at 300 dpi
/// is a few MB), and a card answer stays some tens of MB of JSON at most.
inline constexpr std::int64_t max_card_cover_bytes = 32ll << 20;

/// The cover as read_cover_blob reads it, for the card of the project file `file`: its size is
/// looked up first, and a cover longer than max_card_cover_bytes is never read; it gives none, and
/// one warning names `file` and the size. Never throws a storage error.
std::optional<BookCoverData> read_card_cover(Connection& conn, const std::string& file);

}  // namespace tlw::db
