// Inline images: the references to stored pictures in the fragments become paths inside the book,
// and each picture is fetched, compressed and packed once per export.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "base/errors.hpp"
#include "db/images.hpp"
#include "epub/epub.hpp"
#include "images/codec.hpp"
#include "text_utils/numbers.hpp"

namespace tlw::epub {
namespace {

// An `img` tag up to a double-quoted `src` after white space (group 1), one of the image URL
// prefixes with an optional version segment, the image id (group 2) and the closing quote (group 3).
constexpr std::string_view kImagePattern =
    R"((?i)(<img[^>]*?\ssrc=")(?:tlw-image://(?:localhost/)?|https?://tlw-image\.localhost/)(?:v\d+/)?(\d+)("))";

struct CodeDeleter {
    void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

// The compiled pattern, made once; null should it ever fail to compile.
const pcre2_code* image_pattern() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kImagePattern.data()), kImagePattern.size(), 0,
                                      &error, &offset, nullptr);
        if (c != nullptr) pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);  // without the JIT it still matches
        return std::unique_ptr<pcre2_code, CodeDeleter>(c);
    }();
    return code.get();
}

// The picture packed for `id`: fetched and compressed now; none when it cannot be fetched.
std::optional<ExtractedImage> fetch_image(std::int64_t id, const std::optional<CompressionParams>& params,
                                          db::Connection& conn) {
    std::optional<db::ImageBlobData> blob;
    try {
        blob = db::get_image_blob(conn, id);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!blob) return std::nullopt;
    images::EncodedImage image = params ? compress_image(blob->data, blob->mime, params->max_side, params->quality)
                                        : packed_as_stored(std::move(blob->data), std::move(blob->mime));
    std::string name = "images/img-" + std::to_string(id) + "." + std::string(ext_for_mime(image.mime));
    return ExtractedImage{std::move(name), std::move(image.bytes), std::move(image.mime)};
}

}  // namespace

images::EncodedImage packed_as_stored(Bytes bytes, std::string mime) {
    // WebP is no core media type of the EPUB versions up to 3.2: readers need not show it and
    // checkers refuse it (as a cover, or without a fallback), so it goes in as lossless PNG.
    if (mime == "image/webp") {
        try {
            if (auto png = images::encode_png(images::decode(bytes))) return {std::move(*png), "image/png"};
        } catch (const std::exception&) {
            // Kept as stored, like any picture that cannot be decoded.
        }
    }
    return {std::move(bytes), std::move(mime)};
}

std::optional<CompressionParams> params_for_level(std::string_view level) {
    if (level == "minor") return CompressionParams{2500, 90};
    if (level == "balanced") return CompressionParams{2000, 85};
    if (level == "compact") return CompressionParams{1500, 70};
    return std::nullopt;
}

std::string_view ext_for_mime(std::string_view mime) {
    if (mime == "image/png") return "png";
    if (mime == "image/jpeg" || mime == "image/jpg") return "jpg";
    if (mime == "image/gif") return "gif";
    if (mime == "image/webp") return "webp";
    if (mime == "image/svg+xml") return "svg";
    return "bin";
}

images::EncodedImage compress_image(const Bytes& bytes, const std::string& mime, std::uint32_t max_side, int quality) {
    if (mime == "image/svg+xml") return {bytes, mime};
    try {
        // The image store's pixel limit holds here too: the project file may come from anyone.
        images::Picture picture = images::decode(bytes);
        if (picture.width > max_side || picture.height > max_side) {
            auto [w, h] = images::fit_inside(picture.width, picture.height, max_side);
            picture = images::resize_lanczos3(picture, w, h);
        }
        std::optional<Bytes> encoded;
        std::string out_mime;
        if (picture.has_alpha()) {
            encoded = images::encode_png(picture);
            out_mime = "image/png";
        } else {
            encoded = images::encode_jpeg(picture, quality);
            out_mime = "image/jpeg";
        }
        if (!encoded) return {bytes, mime};
        return {std::move(*encoded), std::move(out_mime)};
    } catch (const std::exception&) {
        // Undecodable, past the memory limit, or memory the system would not give.
        return {bytes, mime};
    }
}

std::string extract_inline_images(std::string_view html, ImageTable& table,
                                  const std::optional<CompressionParams>& params, db::Connection& conn) {
    const pcre2_code* code = image_pattern();
    if (code == nullptr) return std::string(html);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code, nullptr));
    if (!match) return std::string(html);

    const auto* subject = reinterpret_cast<PCRE2_SPTR>(html.data());
    std::string out;
    std::size_t copied = 0;  // everything before this offset is in `out`
    std::size_t at = 0;
    while (at <= html.size()) {
        int rc = pcre2_match(code, subject, html.size(), at, 0, match.get(), nullptr);
        if (rc < 0) break;  // no further match (or a matching failure: the rest stays as it is)
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
        auto group = [&](int g) { return html.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]); };
        if (out.empty()) out.reserve(html.size() + 64);
        out.append(html.substr(copied, ov[0] - copied));
        copied = ov[1];
        at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;

        std::string_view whole = group(0);
        auto id = text_utils::parse_int64(group(2), text_utils::Sign::PlusOnly);
        if (!id) {
            out.append(whole);
            continue;
        }
        auto found = table.find(*id);
        if (found == table.end()) {
            auto image = fetch_image(*id, params, conn);
            if (!image) {
                out.append(whole);
                continue;
            }
            found = table.emplace(*id, std::move(*image)).first;
        }
        out.append(group(1));
        out.append(found->second.name);
        out.append(group(3));
    }
    if (copied == 0 && out.empty()) return std::string(html);
    out.append(html.substr(copied));
    return out;
}

}  // namespace tlw::epub
