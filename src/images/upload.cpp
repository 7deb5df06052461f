// The upload of a picture (upright normalisation, content-hash de-duplication, preview) and the
// encoder and preview rules it shares with the readers of previews. The rows are kept by
// db/images.hpp. Timings and sizes of every upload go to the log under the "[images]" tag.
#include <chrono>
#include <cstdio>
#include <new>

#include <openssl/evp.h>

#include "db/images.hpp"
#include "images/images.hpp"
#include "log/log.hpp"

namespace tlw::images {
namespace {

constexpr const char* kTarget = "tlw::images";

using Clock = std::chrono::steady_clock;

double mb(std::size_t bytes) { return static_cast<double>(bytes) / 1'048'576.0; }

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string fmt(const char* format, auto... args) {
    int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

// The upright re-encoding of an upload, or none when the upload is kept as it came. `upright`
// receives the decoded upright picture when there is one.
std::optional<EncodedImage> upright_form(const std::vector<std::uint8_t>& bytes, const std::string& mime,
                                         Picture* upright) {
    if (mime == "image/gif" || mime == "image/svg+xml") {
        return std::nullopt;
    }
    auto format = detect_format(bytes);
    if (!format) {
        return std::nullopt;
    }
    auto orientation = read_orientation(bytes, *format);
    if (!orientation || *orientation == 1) {
        return std::nullopt;
    }
    try {
        Picture turned = decode_upright(bytes, *orientation);
        auto encoded = encode_image(turned, mime, kUprightJpegQuality);
        if (encoded && upright) {
            *upright = std::move(turned);
        }
        return encoded;
    } catch (const std::exception&) {
        // An unreadable picture, one past the memory limit, or memory the system would not give.
        return std::nullopt;
    }
}

// The preview of a decoded picture whose canonical bytes are `mime`; none means "the canonical
// image itself".
std::optional<EncodedImage> preview_of_picture(const Picture& picture, const std::string& mime) {
    if (picture.width <= kPreviewBox && picture.height <= kPreviewBox) {
        return std::nullopt;
    }
    try {
        auto [w, h] = fit_inside(picture.width, picture.height, kPreviewBox);
        return encode_image(resize(picture, w, h), mime, kPreviewJpegQuality);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The preview of canonical bytes; none means "the canonical image itself". `decoded`, when not
// empty, is those bytes already decoded (the upright picture that was just encoded into them).
std::optional<EncodedImage> preview_of(const std::vector<std::uint8_t>& bytes, const std::string& mime,
                                       const Picture* decoded) {
    if (mime == "image/svg+xml" || bytes.size() < kPreviewSizeThreshold) {
        return std::nullopt;
    }
    if (decoded && !decoded->empty()) {
        return preview_of_picture(*decoded, mime);
    }
    Picture picture;
    try {
        picture = decode(bytes);
    } catch (const std::exception& e) {
        const char* reason = dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what();
        log::warn(kTarget, fmt("[images] generate_preview: decode failed (%s): %s — storing original as preview",
                               mime.c_str(), reason));
        return std::nullopt;
    }
    return preview_of_picture(picture, mime);
}

}  // namespace

std::optional<EncodedImage> encode_image(const Picture& picture, std::string_view fallback_mime, int quality) {
    (void)fallback_mime;  // the caller keeps its own bytes, whose type this is, when both fail
    if (picture.has_alpha()) {
        if (auto png = encode_png(picture)) {
            return EncodedImage{std::move(*png), "image/png"};
        }
    }
    if (auto jpeg = encode_jpeg(picture, quality)) {
        return EncodedImage{std::move(*jpeg), "image/jpeg"};
    }
    return std::nullopt;
}

EncodedImage generate_preview(const std::vector<std::uint8_t>& bytes, const std::string& mime) {
    if (auto preview = preview_of(bytes, mime, nullptr)) {
        return std::move(*preview);
    }
    return EncodedImage{bytes, mime};
}

EncodedImage normalise_upload(const std::vector<std::uint8_t>& bytes, const std::string& mime, Picture* upright) {
    if (auto turned = upright_form(bytes, mime, upright)) {
        return std::move(*turned);
    }
    return EncodedImage{bytes, mime};
}

std::string sha256_hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) {
        throw std::runtime_error("SHA-256 is not available");
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::int64_t upload_image(db::Connection& conn, const std::vector<std::uint8_t>& bytes, const std::string& mime) {
    const auto start = Clock::now();
    log::info(kTarget, fmt("[images] upload_image entered: %.1fMB (%s)", mb(bytes.size()), mime.c_str()));

    const auto normalise_start = Clock::now();
    Picture upright;
    std::optional<EncodedImage> turned = upright_form(bytes, mime, &upright);
    const double normalise_ms = ms_since(normalise_start);
    // The canonical bytes: the upright form, or the upload itself (not copied).
    const std::vector<std::uint8_t>& canonical = turned ? turned->bytes : bytes;
    const std::string& canonical_mime = turned ? turned->mime : mime;

    const std::string hash = sha256_hex(canonical);
    const std::string short_hash = hash.substr(0, 12);

    if (std::optional<std::int64_t> existing = db::find_image_by_hash(conn, hash)) {
        bool has_preview = false;
        try {
            has_preview = db::image_has_preview(conn, *existing);
        } catch (const db::DbError&) {
            // Treated as "no preview": the backfill below writes one.
        }
        if (!has_preview) {
            auto preview = preview_of(canonical, canonical_mime, &upright);
            const auto& preview_bytes = preview ? preview->bytes : canonical;
            const auto& preview_mime = preview ? preview->mime : canonical_mime;
            db::set_image_preview(conn, *existing, preview_bytes, preview_mime);
            log::info(kTarget, fmt("[images] backfilled preview for existing id=%lld (%.1fMB preview)",
                                   static_cast<long long>(*existing), mb(preview_bytes.size())));
        }
        log::info(kTarget, fmt("[images] upload DEDUP hit -> returning existing id=%lld hash=%s bytes=%zu",
                               static_cast<long long>(*existing), short_hash.c_str(), canonical.size()));
        return *existing;
    }

    const auto preview_start = Clock::now();
    auto preview = preview_of(canonical, canonical_mime, &upright);
    const double preview_ms = ms_since(preview_start);
    const auto& preview_bytes = preview ? preview->bytes : canonical;
    const auto& preview_mime = preview ? preview->mime : canonical_mime;

    log::info(kTarget,
              fmt("[images] upload id-pending: orig=%.1fMB (%s) -> canonical=%.1fMB (%s) preview=%.1fMB (%s) | "
                  "normalize=%.0fms preview_gen=%.0fms total=%.0fms",
                  mb(bytes.size()), mime.c_str(), mb(canonical.size()), canonical_mime.c_str(),
                  mb(preview_bytes.size()), preview_mime.c_str(), normalise_ms, preview_ms, ms_since(start)));

    const std::int64_t id = db::insert_image(conn, canonical, canonical_mime, hash, preview_bytes, preview_mime);
    log::info(kTarget, fmt("[images] upload NEW row -> id=%lld hash=%s bytes=%zu mime=%s", static_cast<long long>(id),
                           short_hash.c_str(), canonical.size(), canonical_mime.c_str()));
    return id;
}

}  // namespace tlw::images
