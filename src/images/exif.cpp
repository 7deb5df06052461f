// Format detection and the EXIF orientation of JPEG, PNG and WebP files. Only IFD0's Orientation
// tag (0x0112, one SHORT) is read; every length is checked against the buffer, so any truncated or
// malformed block simply gives no orientation.
#include <cstring>

#include "images/codec.hpp"

namespace tlw::images {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Tests for the bytes at offset `at`, not only at the front. A buffer too short to hold them gives
// false, so callers need no length check first. The length is passed in because some magics
// contain zero bytes.
bool starts_with(Bytes b, const char* magic, std::size_t n, std::size_t at = 0) {
    return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

// The caller must have checked that four bytes are there. Each byte is widened before the shift,
// so a high top byte cannot land in the sign bit of an int.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t le32(const std::uint8_t* p) {
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

// An EXIF payload may carry the APP1 identifier in front of the TIFF structure.
std::optional<int> orientation_from_payload(Bytes payload) {
    if (starts_with(payload, "Exif\0\0", 6)) {
        payload = payload.subspan(6);
    }
    return orientation_from_tiff(payload);
}

std::optional<int> jpeg_orientation(Bytes b) {
    std::size_t pos = 2;  // after SOI
    // Four bytes cover the marker and its length field, so both can be read below without another
    // check.
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) {
            return std::nullopt;
        }
        std::uint8_t marker = b[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;  // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // image data or end: no metadata after this
            return std::nullopt;
        }
        // The length counts its own two bytes but not the marker. A value below 2 would make
        // length - 2 wrap around. With length 16 the payload is 14 bytes from pos + 4, and the
        // next marker is at pos + 18.
        std::size_t length = (std::size_t(b[pos + 2]) << 8) | b[pos + 3];
        if (length < 2 || pos + 2 + length > b.size()) {
            return std::nullopt;
        }
        Bytes payload = b.subspan(pos + 4, length - 2);
        // APP1 also carries other data such as XMP, so a segment without the identifier is passed
        // over. The first Exif segment decides, even when it yields no orientation.
        if (marker == 0xE1 && starts_with(payload, "Exif\0\0", 6)) {
            return orientation_from_tiff(payload.subspan(6));
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

std::optional<int> png_orientation(Bytes b) {
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        std::uint32_t length = be32(&b[pos]);
        // A chunk has 12 bytes around its data: length, type and CRC. The loop condition keeps
        // this subtraction from wrapping, and the CRC is not verified.
        if (length > b.size() - pos - 12) {
            return std::nullopt;
        }
        if (starts_with(b, "eXIf", 4, pos + 4)) {
            return orientation_from_payload(b.subspan(pos + 8, length));
        }
        if (starts_with(b, "IEND", 4, pos + 4)) {
            return std::nullopt;
        }
        pos += 12 + std::size_t(length);
    }
    return std::nullopt;
}

std::optional<int> webp_orientation(Bytes b) {
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        std::uint32_t length = le32(&b[pos + 4]);
        if (length > b.size() - pos - 8) {
            return std::nullopt;
        }
        if (starts_with(b, "EXIF", 4, pos)) {
            return orientation_from_payload(b.subspan(pos + 8, length));
        }
        // RIFF chunks are padded to an even size, and the length leaves the pad byte out: a length
        // of 5 advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + std::size_t(length) + (length & 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Format> detect_format(std::span<const std::uint8_t> b) {
    if (starts_with(b, "\xFF\xD8\xFF", 3)) {
        return Format::Jpeg;
    }
    if (starts_with(b, "\x89PNG\r\n\x1A\n", 8)) {
        return Format::Png;
    }
    if (starts_with(b, "GIF87a", 6) || starts_with(b, "GIF89a", 6)) {
        return Format::Gif;
    }
    // RIFF is a container for other kinds of file too, so the form type at offset 8 must match as
    // well.
    if (starts_with(b, "RIFF", 4) && starts_with(b, "WEBP", 4, 8)) {
        return Format::Webp;
    }
    return std::nullopt;
}

std::optional<int> orientation_from_tiff(std::span<const std::uint8_t> t) {
    bool little;
    if (starts_with(t, "II*\0", 4)) {
        little = true;
    } else if (starts_with(t, "MM\0*", 4)) {
        little = false;
    } else {
        return std::nullopt;
    }
    // Neither reader checks bounds; each use below comes after a check of the range it reads.
    auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? (t[at] | (t[at + 1] << 8)) : ((t[at] << 8) | t[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> std::uint32_t { return little ? le32(&t[at]) : be32(&t[at]); };
    if (t.size() < 8) {
        return std::nullopt;
    }
    std::size_t ifd = u32(4);
    // The offset is compared first so that the subtraction cannot wrap.
    if (ifd > t.size() || t.size() - ifd < 2) {
        return std::nullopt;
    }
    std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        std::size_t at = ifd + 2 + i * 12;
        if (at + 12 > t.size()) {
            return std::nullopt;
        }
        // An entry is tag, type, count and value at offsets 0, 2, 4 and 8. A single SHORT sits in
        // the first two value bytes in either byte order: 06 00 in a little-endian block gives 6.
        if (u16(at) == 0x0112 && u16(at + 2) == 3 && u32(at + 4) == 1) {
            std::uint32_t value = u16(at + 8);
            if (value >= 1 && value <= 8) {
                return static_cast<int>(value);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int> read_orientation(std::span<const std::uint8_t> bytes, Format format) {
    switch (format) {
        case Format::Jpeg: return jpeg_orientation(bytes);
        case Format::Png: return png_orientation(bytes);
        case Format::Webp: return webp_orientation(bytes);
        case Format::Gif: return std::nullopt;  // GIF carries no EXIF
    }
    return std::nullopt;
}

}  // namespace tlw::images
