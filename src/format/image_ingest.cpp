/*
 * Connects image references in a book's text with the bytes the typesetting engine reads. Images
 * are first given a path derived from their content; later a reference is reduced to its numeric
 * id, looked up in the table, and its bytes are copied into the file map under that path.
 * References that cannot be parsed or found give an empty result instead of an error.
 */
#include "format/image_ingest.hpp"

#include <charconv>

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
        // `std::from_chars` takes a minus but no plus, so the plus is removed; "+-5" is refused,
        // as it would otherwise pass as -5.
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '-') return std::nullopt;
    }
    std::string_view digits = !rest.empty() && rest.front() == '-' ? rest.substr(1) : rest;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t id = 0;
    auto res = std::from_chars(rest.data(), rest.data() + rest.size(), id);
    // The digits are known to be good here, so this catches numbers too large for 64 bits.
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
        // The xor comes before the multiplication, as the 1a variant requires; the product wraps
        // modulo 2^64, and empty input returns the starting value.
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

StoredImage stored_image(std::vector<std::uint8_t> data, std::string_view mime) {
    StoredImage image;
    image.file.extension = image_extension_for_mime(mime);
    // A 64-bit value needs at most 16 hex digits. `std::to_chars` writes no terminator and no
    // leading zeros, so the length comes from the returned pointer.
    char hex[17];
    auto res = std::to_chars(hex, hex + sizeof hex, fnv1a_64(data), 16);
    image.file.path = "/tlw-img-" + std::string(hex, res.ptr) + "." + image.file.extension;
    // Moved only now, because the hash above still had to read the bytes.
    image.data = std::move(data);
    return image;
}

std::optional<IngestedImage> ingest_image(std::string_view reference, ImageFiles& files, const ImageTable& images) {
    auto id = parse_image_reference(reference);
    if (!id) return std::nullopt;
    auto found = images.find(*id);
    if (found == images.end()) return std::nullopt;
    const StoredImage& image = found->second;
    // The check keeps repeated uses of a picture from copying its bytes again; ids with the same
    // path share the first entry.
    if (!files.contains(image.file.path)) files.emplace(image.file.path, image.data);
    return image.file;
}

}  // namespace tlw::format
