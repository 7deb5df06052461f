#pragma once
// The picture codecs of the image store: format detection by leading bytes, the EXIF orientation
// of JPEG, PNG and WebP files, decoding within a pixel-memory limit (PNG through libpng, GIF through
// stb_image, JPEG through libjpeg-turbo, WebP through libwebp), turning and mirroring,
// triangle-filter scaling, and encoding to PNG (libpng) and baseline JPEG (libjpeg-turbo). Pure
// functions over byte buffers; nothing here touches a database or the log.
//
// The limit bounds all the memory a picture needs, not only its pixels: the pixels may take the
// whole limit, and what is held beside them at any one time (the decoder's own buffers, a turned
// copy, the preview) a quarter more; a picture that would need more is refused like one whose
// pixels alone are past the limit. Turning is done band by band while a JPEG or PNG is decoded.
//
// JPEG is decoded by libjpeg-turbo (stb_image only for the CMYK files libjpeg-turbo cannot turn
// into RGB), because a camera photo's decode is the largest part of an upload.
//
// Decoded pixel layouts follow the file: grey, grey + alpha, RGB or RGBA, at 8 or 16 bits per
// sample. A PNG with a tRNS chunk decodes with alpha; GIF decodes to RGBA; WebP to RGBA when it
// says it has alpha, else RGB. 16-bit PNG stays 16-bit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tlw::images {

/// An allocator whose elements start uninitialised when a vector grows: pixel buffers are always
/// written in full, and zero-filling a photo's 72 MB first would cost a pass over it.
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

using PixelBuffer = std::vector<std::uint8_t, UninitAllocator<std::uint8_t>>;

/// Decoded pixel memory a picture may need: 512 MiB.
inline constexpr std::uint64_t kDecodeMemoryLimit = 536'870'912;

enum class Format { Jpeg, Png, Gif, Webp };

/// Decoded pixels, rows top to bottom without padding; 16-bit samples in native byte order.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;          // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int bytes_per_sample = 1;  // 1 or 2
    PixelBuffer pixels;

    bool empty() const { return width == 0 || height == 0; }
    bool has_alpha() const { return channels == 2 || channels == 4; }
    std::size_t pixel_size() const { return static_cast<std::size_t>(channels) * bytes_per_sample; }
    std::size_t row_size() const { return pixel_size() * width; }
};

/// A picture that could not be decoded; what() says why.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The format named by the leading bytes, none when they name no supported format.
std::optional<Format> detect_format(std::span<const std::uint8_t> bytes);

/// The EXIF orientation (1–8) recorded in a JPEG APP1, PNG eXIf or WebP EXIF block; none when
/// there is none, it cannot be read or its value is outside 1–8.
std::optional<int> read_orientation(std::span<const std::uint8_t> bytes, Format format);

/// Orientation from a bare TIFF-structured EXIF block (the part after "Exif\0\0").
std::optional<int> orientation_from_tiff(std::span<const std::uint8_t> tiff);

/// Decodes the whole picture (the first frame of an animation). Throws DecodeError when the format
/// is not supported, the file is unreadable, or the picture would need more than `memory_limit`
/// bytes of pixels (or more than a quarter beyond them for what is held beside them, see above);
/// the limit is checked from the header before any pixel is decoded.
Picture decode(std::span<const std::uint8_t> bytes, std::uint64_t memory_limit = kDecodeMemoryLimit);

/// The picture decoded and turned upright for an EXIF orientation (see `apply_orientation`). A
/// JPEG or a PNG without interlacing is turned band by band while it is decoded, so no unturned
/// copy of it is ever made; any other picture is turned as a copy, which counts against the limit.
Picture decode_upright(std::span<const std::uint8_t> bytes, int orientation,
                       std::uint64_t memory_limit = kDecodeMemoryLimit);

/// A JPEG through libjpeg-turbo, turned for `orientation` as its rows arrive; none for the colour
/// spaces it cannot give as RGB or grey (CMYK, YCCK), which `decode` hands to stb_image. Throws
/// DecodeError like `decode`.
std::optional<Picture> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint64_t memory_limit,
                                   int orientation = 1);

/// A PNG through libpng, turned for `orientation` band by band as its rows arrive (an interlaced
/// file is turned as a copy once it is read). Throws DecodeError like `decode`.
Picture decode_png(std::span<const std::uint8_t> bytes, std::uint64_t memory_limit, int orientation = 1);

/// PNG of the picture in its own layout, zlib's fastest level with adaptive filters; none on failure.
std::optional<std::vector<std::uint8_t>> encode_png(const Picture& picture);

/// Baseline JPEG of the picture's 8-bit RGB form (alpha dropped, 16-bit scaled); none on failure.
std::optional<std::vector<std::uint8_t>> encode_jpeg(const Picture& picture, int quality);

/// The picture turned upright for an EXIF orientation (1–8): 2 mirror, 3 rotate 180°, 4 flip,
/// 5 transpose, 6 rotate 90° clockwise, 7 transverse, 8 rotate 270° clockwise.
Picture apply_orientation(const Picture& picture, int orientation);

/// An uninitialised picture of the shape `apply_orientation` gives for a `width` × `height` source.
Picture oriented_shape(std::uint32_t width, std::uint32_t height, int channels, int bytes_per_sample, int orientation);

/// Puts `count` source rows starting at row `y0` (packed, row `y0` first) of a `src_width` ×
/// `src_height` picture where `orientation` moves them in `dst` (made by `oriented_shape`).
void place_rows(const std::uint8_t* rows, std::uint32_t y0, std::uint32_t count, std::uint32_t src_width,
                std::uint32_t src_height, int orientation, Picture& dst);

/// Width and height that fit inside a box of `box` × `box`, keeping the aspect ratio (the longer
/// side becomes `box`), each at least 1.
std::pair<std::uint32_t, std::uint32_t> fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t box);

/// The picture scaled to the given size with a triangle filter, alpha-weighted; same layout.
Picture resize(const Picture& picture, std::uint32_t width, std::uint32_t height);

/// The picture scaled to the given size with a Lanczos filter of radius 3, colour weighted by
/// alpha; same layout. The e-book export's shrinking, where sharpness matters more than speed.
Picture resize_lanczos3(const Picture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace tlw::images
