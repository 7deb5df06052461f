#include "format/image_ingest.hpp"

#include <charconv>
#include <exception>

#include "db/images.hpp"

namespace tlw::format {

std::optional<std::int64_t> parse_image_reference(std::string_view reference) {
    // The custom scheme, and the HTTP forms under which the shell serves it on platforms that map
    // custom schemes to HTTP; compared byte for byte.
    static constexpr std::string_view kPrefixes[] = {"tlw-image://", "http://tlw-image.localhost/",
                                                     "https://tlw-image.localhost/"};
    std::string_view rest;
    bool matched = false;
    for (auto prefix : kPrefixes) {
        if (reference.starts_with(prefix)) {
            rest = reference.substr(prefix.size());
            matched = true;
            break;
        }
    }
    if (!matched) return std::nullopt;
    rest = rest.substr(0, rest.find_first_of("?#"));
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (auto slash = rest.rfind('/'); slash != std::string_view::npos) rest = rest.substr(slash + 1);
    // An optional sign, then digits only.
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '-') return std::nullopt;
    }
    std::string_view digits = !rest.empty() && rest.front() == '-' ? rest.substr(1) : rest;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t id = 0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    if (res.ec != std::errc() || res.ptr != rest.data() + rest.size()) return std::nullopt;
    return id;
}

std::string image_extension_for_mime(std::string_view mime) {
    if (mime == "image/jpeg" || mime == "image/jpg") return "jpg";
    if (mime == "image/png") return "png";
    if (mime == "image/gif") return "gif";
    if (mime == "image/webp") return "webp";
    if (mime == "image/svg+xml") return "svg";
    return "png";
}

std::uint64_t fnv1a_64(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::optional<IngestedImage> ingest_image(std::string_view reference, ImageFiles& files, db::Connection& conn,
                                          bool preview) {
    auto id = parse_image_reference(reference);
    if (!id) return std::nullopt;
    std::optional<db::ImageBlobData> blob;
    try {
        blob = preview ? db::get_image_preview_or_original(conn, *id) : db::get_image_blob(conn, *id);
    } catch (const std::exception&) {
        return std::nullopt;  // a storage error leaves the image out, like a missing one
    }
    if (!blob) return std::nullopt;
    IngestedImage image;
    image.extension = image_extension_for_mime(blob->mime);
    char hex[17];
    auto res = std::to_chars(hex, hex + sizeof hex, fnv1a_64(blob->data), 16);
    image.path = "/tlw-img-" + std::string(hex, res.ptr) + "." + image.extension;
    if (!files.contains(image.path)) files.emplace(image.path, std::move(blob->data));
    return image;
}

}  // namespace tlw::format
