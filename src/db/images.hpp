#pragma once
// The image store's rows: one `image_blobs` row per distinct picture, found by the SHA-256 of its
// canonical bytes (64 lowercase hex digits), with an optional preview beside it. This module only
// keeps rows; making the canonical bytes, the hash and the preview is the images module's job.
// Sizes are in bytes. No function needs a transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"

namespace tlw::db {

/// Stored bytes with their MIME type: an image's canonical bytes or its preview.
struct ImageBlobData {
    std::vector<std::uint8_t> data;
    std::string mime;
};

/// The answer of `get_image_blob`: {"data": [bytes...], "mime": ...}.
json to_json(const ImageBlobData& blob);

/// The id of the row whose hash is `hash`, none when there is none. Throws DbError.
std::optional<std::int64_t> find_image_by_hash(Connection& conn, const std::string& hash);

/// True when the row has preview bytes. Throws DbError, also when no row has the id.
bool image_has_preview(Connection& conn, std::int64_t id);

/// Replaces the row's preview; an unknown id changes nothing. Throws DbError.
void set_image_preview(Connection& conn, std::int64_t id, const std::vector<std::uint8_t>& preview,
                       const std::string& preview_mime);

/// Adds a row for canonical bytes (`byte_size` is their length) and its preview; answers its id.
/// Neither buffer is copied, so a photo of tens of MB is not held twice. Throws DbError (a second
/// row with the same hash is refused by the table).
std::int64_t insert_image(Connection& conn, const std::vector<std::uint8_t>& data, const std::string& mime,
                          const std::string& hash, const std::vector<std::uint8_t>& preview,
                          const std::string& preview_mime);

/// The canonical bytes and MIME type of an image, none when no row has the id. Throws DbError.
std::optional<ImageBlobData> get_image_blob(Connection& conn, std::int64_t id);

/// The length of an image's canonical bytes, found without reading them; none when no row has the
/// id or what is stored there is not bytes. Throws DbError.
std::optional<std::int64_t> image_byte_length(Connection& conn, std::int64_t id);

/// The image's hash, none when no row has the id. Throws DbError.
std::optional<std::string> get_image_hash(Connection& conn, std::int64_t id);

/// The preview when both preview columns are set, else the canonical bytes; none when no row has
/// the id. Throws DbError.
std::optional<ImageBlobData> get_image_preview_or_original(Connection& conn, std::int64_t id);

/// Deletes the row; a missing row is no error. Throws DbError.
void delete_image_blob(Connection& conn, std::int64_t id);

}  // namespace tlw::db
