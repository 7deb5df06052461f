#pragma once
// images — the project's picture store and the picture codecs behind it. Every picture a project
// uses lives once in `image_blobs`, found by the SHA-256 of its canonical bytes; everything else
// refers to it by row id (the image id). An upload is turned upright when its EXIF orientation asks
// for it (re-encoded as JPEG at quality 95, or as PNG when its pixels carry alpha) and keeps a
// preview beside it that fits 1000 × 1000 pixels.
//
// Units: sizes in bytes, dimensions in pixels, JPEG quality 0–100. Pictures are decoded only from
// JPEG, PNG, GIF (first frame) and WebP, recognised by their leading bytes, and only when the
// decoded pixels need at most 536,870,912 bytes; anything else (SVG included) is kept as uploaded.
// Problems with a picture never fail an upload; only storage errors do (db::DbError).
//
// Every operation that takes a connection expects the caller to hold the open project's lock.
// Codecs: codec.hpp (detect, decode, encode), transform.hpp (orientation, scaling).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "db/connection.hpp"
#include "images/codec.hpp"

namespace tlw::images {

/// Canonical images smaller than this are their own preview.
inline constexpr std::size_t kPreviewSizeThreshold = 98'304;
/// A larger picture is scaled down to fit inside this box.
inline constexpr std::uint32_t kPreviewBox = 1000;
inline constexpr int kUprightJpegQuality = 95;
inline constexpr int kPreviewJpegQuality = 75;

/// Bytes with their MIME type: a stored image, a preview or an encoder's output.
struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    std::string mime;
};

/// The answer of `get_image_blob`: {"data": [bytes...], "mime": ...}.
struct ImageBlobData {
    std::vector<std::uint8_t> data;
    std::string mime;
};
json to_json(const ImageBlobData& blob);

/// PNG (fast deflate, adaptive filters, same pixel layout) when the picture has alpha, else a
/// baseline JPEG at `quality` of its 8-bit RGB form; none when both encoders fail, in which case
/// the caller keeps the bytes it had (whose MIME type is `fallback_mime`).
std::optional<EncodedImage> encode_image(const Picture& picture, std::string_view fallback_mime, int quality);

/// The preview of canonical bytes: the bytes themselves when they are SVG, under 96 KiB, not
/// decodable (with a warning in the log) or already inside the box; otherwise the picture scaled to
/// fit 1000 × 1000 with a triangle filter and encoded at quality 75. Never fails.
EncodedImage generate_preview(const std::vector<std::uint8_t>& bytes, const std::string& mime);

/// The canonical form of an upload: the upright re-encoding when the picture carries an EXIF
/// orientation other than 1 and can be decoded and encoded, else the bytes and MIME as given.
/// GIF and SVG (by the exact MIME texts "image/gif" and "image/svg+xml") are never examined.
/// `upright`, when given, receives the decoded upright picture (empty when none was decoded).
EncodedImage normalise_upload(const std::vector<std::uint8_t>& bytes, const std::string& mime,
                              Picture* upright = nullptr);

/// Stores an upload (or finds the row with equal canonical bytes, filling its preview when missing)
/// and returns its image id. Throws db::DbError.
std::int64_t upload_image(db::Connection& conn, const std::vector<std::uint8_t>& bytes, const std::string& mime);

/// The canonical bytes and MIME type of an image, none when no row has the id. Throws db::DbError.
std::optional<ImageBlobData> get_image_blob(db::Connection& conn, std::int64_t id);
/// The image's hash (64 lowercase hex digits), none when no row has the id. Throws db::DbError.
std::optional<std::string> get_image_hash(db::Connection& conn, std::int64_t id);
/// The preview when both preview columns are set, else the canonical bytes; none when no row has
/// the id. Throws db::DbError.
std::optional<EncodedImage> get_image_preview_or_original(db::Connection& conn, std::int64_t id);
/// Deletes the row; a missing row is no error. Throws db::DbError.
void delete_image_blob(db::Connection& conn, std::int64_t id);

/// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes);

/// The ids of `image_blobs` rows that no store of the project refers to (chapter images, entity
/// photos, cover settings, format profiles and pages, flow-chart cards), by ascending id. Throws db::DbError;
/// unreadable JSON and non-numeric settings are skipped.
std::vector<std::int64_t> list_orphan_images(db::Connection& conn);

/// Adds every JSON integer held by a member named "imageId", "image_id" or "image_default_id" at
/// any depth of `value` to `ids`.
void collect_image_ids_recursive(const nlohmann::json& value, std::set<std::int64_t>& ids);

}  // namespace tlw::images
