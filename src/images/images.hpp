#pragma once
// images — the picture codecs and what the project's picture store does with an upload. Every
// picture a project uses lives once in `image_blobs` (kept by db/images.hpp), found by the SHA-256
// of its canonical bytes; everything else refers to it by row id (the image id). An upload is
// turned upright when its EXIF orientation asks for it (re-encoded as JPEG at quality 95, or as PNG
// when its pixels carry alpha) and keeps a preview beside it that fits 1000 × 1000 pixels.
//
// Units: sizes in bytes, dimensions in pixels, JPEG quality 0–100. Pictures are decoded only from
// JPEG, PNG, GIF (first frame) and WebP, recognised by their leading bytes, and only when the
// decoded pixels need at most 536,870,912 bytes; anything else (SVG included) is kept as uploaded.
// Problems with a picture never fail an upload; only storage errors do (db::DbError).
//
// Only `upload_image` takes a connection, and it runs no SQL of its own: it hands the row to
// db/images.hpp; the caller holds the open project's lock. Everything else here is pure.
// Codecs: codec.hpp (detect, decode, encode), transform.hpp (orientation, scaling).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace tlw::images
