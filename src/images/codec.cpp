// Decoding (libwebp for WebP; stb_image for GIF and CMYK JPEG; libpng's and libjpeg-turbo's
// decoders are in png_decode.cpp and jpeg_decode.cpp) and encoding (libpng, libjpeg-turbo).
// Every decoder counts what it holds beside the picture — its own buffers, a turned copy, the
// preview that follows — before it decodes a pixel (see working_memory.hpp).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "images/codec.hpp"
#include "images/working_memory.hpp"

namespace tlw::images {
namespace {

using Bytes = std::span<const std::uint8_t>;

struct StbFree {
    void operator()(void* p) const { stbi_image_free(p); }
};

std::uint64_t quarter_turn_copy(int orientation, std::uint64_t pixels) {
    return orientation >= 2 && orientation <= 8 ? pixels : 0;
}

std::string stb_reason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unreadable image";
}

// GIF and the JPEG colour spaces libjpeg-turbo does not give as RGB. stb_image holds buffers of its
// own beside the picture it returns, which is then copied into ours: for GIF a background canvas
// and a history of a byte per pixel (5 bytes a pixel beside the RGBA canvas); for JPEG a plane per
// component, every coefficient of a progressive file and its own result (12 bytes a pixel at most).
Picture decode_stb(Bytes b, Format format, std::uint64_t limit, int orientation) {
    if (b.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw DecodeError("image file is too large to decode");
    }
    const int len = static_cast<int>(b.size());
    Picture pic;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(b.data(), len, &w, &h, &comp)) {
        throw DecodeError(stb_reason());
    }
    pic.channels = format == Format::Gif ? 4 : comp >= 3 ? 3 : 1;
    const std::uint64_t size = checked_pixels(w, h, pic.channels, limit);
    const std::uint64_t area = std::uint64_t(w) * std::uint64_t(h);
    const std::uint64_t decoder = format == Format::Gif ? 5 * area : 12 * area;
    check_working_memory(
        size, std::max({decoder, quarter_turn_copy(orientation, size), preview_memory(w, h, pic.channels)}), limit);
    int got_w = 0, got_h = 0, file_comp = 0;
    std::unique_ptr<void, StbFree> data(stbi_load_from_memory(b.data(), len, &got_w, &got_h, &file_comp, pic.channels));
    if (!data) {
        throw DecodeError(stb_reason());
    }
    if (got_w != w || got_h != h) {
        throw DecodeError("image size changed while decoding");
    }
    pic.width = static_cast<std::uint32_t>(w);
    pic.height = static_cast<std::uint32_t>(h);
    auto* first = static_cast<const std::uint8_t*>(data.get());
    pic.pixels.assign(first, first + size);
    return pic;
}

const char* webp_status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "WebP: out of memory";
        case VP8_STATUS_INVALID_PARAM: return "WebP: invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "WebP: corrupt bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP: unsupported feature";
        case VP8_STATUS_SUSPENDED: return "WebP: suspended";
        case VP8_STATUS_USER_ABORT: return "WebP: aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP: truncated file";
        default: return "WebP: unreadable image";
    }
}

// What libwebp holds beside its output while it decodes one still picture or frame: a lossless
// bitstream is decoded whole into 32-bit pixels first; a lossy one keeps a few rows of macroblocks,
// and its alpha plane whole (with a lossless decoder's pixels when the plane is compressed).
std::uint64_t webp_decoder_memory(const WebPBitstreamFeatures& f) {
    const std::uint64_t area = std::uint64_t(f.width) * std::uint64_t(f.height);
    const std::uint64_t rows = 64 * std::uint64_t(f.width) * 4;
    if (f.format == 1) {
        return rows + (f.has_alpha ? 5 * area : 0);
    }
    return rows + 4 * area;
}

// Decodes the still picture `b` into `out` at `stride` bytes a row; `size` bytes are there.
void webp_decode_into(Bytes b, int channels, std::uint8_t* out, std::size_t size, int stride) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        throw DecodeError("WebP: decoder version mismatch");
    }
    config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = size;
    VP8StatusCode status = WebPDecode(b.data(), b.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        throw DecodeError(webp_status_text(status));
    }
}

// The first frame of an animated WebP on its canvas, as RGBA: the canvas starts transparent and the
// frame is decoded straight into its place on it (a first frame is never blended with what is
// under it). The animation decoder of libwebp would hold two canvases of its own beside ours.
Picture decode_webp_animation(Bytes b, std::uint64_t limit, int orientation) {
    WebPData data{b.data(), b.size()};
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
    if (!demux) {
        throw DecodeError("WebP: unreadable animation");
    }
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const std::uint64_t size = checked_pixels(width, height, 4, limit);
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        throw DecodeError("WebP: animation has no readable frame");
    }
    std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
    if (status != VP8_STATUS_OK) {
        throw DecodeError(webp_status_text(status));
    }
    if (frame.x_offset < 0 || frame.y_offset < 0 || features.width != frame.width || features.height != frame.height ||
        std::uint64_t(frame.x_offset) + frame.width > width || std::uint64_t(frame.y_offset) + frame.height > height) {
        throw DecodeError("WebP: unreadable animation");
    }
    check_working_memory(size,
                         std::max({webp_decoder_memory(features), quarter_turn_copy(orientation, size),
                                   preview_memory(width, height, 4)}),
                         limit);
    Picture pic;
    pic.channels = 4;
    pic.width = width;
    pic.height = height;
    pic.pixels.assign(static_cast<std::size_t>(size), 0);
    const std::size_t offset = (std::size_t(frame.y_offset) * width + std::size_t(frame.x_offset)) * 4;
    webp_decode_into({frame.fragment.bytes, frame.fragment.size}, 4, pic.pixels.data() + offset,
                     pic.pixels.size() - offset, static_cast<int>(pic.row_size()));
    return pic;
}

Picture decode_webp(Bytes b, std::uint64_t limit, int orientation) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(b.data(), b.size(), &features);
    if (status != VP8_STATUS_OK) {
        throw DecodeError(webp_status_text(status));
    }
    if (features.has_animation) {
        return decode_webp_animation(b, limit, orientation);
    }
    Picture pic;
    pic.channels = features.has_alpha ? 4 : 3;
    const std::uint64_t size = checked_pixels(features.width, features.height, pic.channels, limit);
    check_working_memory(size,
                         std::max({webp_decoder_memory(features), quarter_turn_copy(orientation, size),
                                   preview_memory(features.width, features.height, pic.channels)}),
                         limit);
    pic.width = static_cast<std::uint32_t>(features.width);
    pic.height = static_cast<std::uint32_t>(features.height);
    pic.pixels.resize(static_cast<std::size_t>(size));
    webp_decode_into(b, pic.channels, pic.pixels.data(), pic.pixels.size(), static_cast<int>(pic.row_size()));
    return pic;
}

// The picture of a format decoded whole, then turned as a copy (which the checks above counted).
Picture decode_whole(Bytes bytes, Format format, std::uint64_t limit, int orientation) {
    Picture pic =
        format == Format::Webp ? decode_webp(bytes, limit, orientation) : decode_stb(bytes, format, limit, orientation);
    if (orientation >= 2 && orientation <= 8) {
        return apply_orientation(pic, orientation);
    }
    return pic;
}

Picture decode_oriented(Bytes bytes, int orientation, std::uint64_t limit) {
    auto format = detect_format(bytes);
    if (!format) {
        throw DecodeError("the image format could not be determined");
    }
    if (*format == Format::Png) {
        return decode_png(bytes, limit, orientation);
    }
    if (*format == Format::Jpeg) {
        if (auto picture = decode_jpeg(bytes, limit, orientation)) {
            return std::move(*picture);
        }
    }
    return decode_whole(bytes, *format, limit, orientation);
}

// ---- PNG encoding ----

void png_write_to_vector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void png_flush_nothing(png_structp) {}

void png_error_jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void png_warning_ignore(png_structp, png_const_charp) {}

// Runs libpng; kept free of C++ objects with destructors between setjmp and the calls that may
// jump, so a longjmp never skips one.
bool write_png(const Picture& picture, const std::vector<png_bytep>& rows, std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_jump, png_warning_ignore);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    int colour = picture.channels == 1   ? PNG_COLOR_TYPE_GRAY
                 : picture.channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                 : picture.channels == 3 ? PNG_COLOR_TYPE_RGB
                                         : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_write_fn(png, out, png_write_to_vector, png_flush_nothing);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bytes_per_sample * 8, colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (picture.bytes_per_sample == 2) {
        png_set_swap(png);  // samples are in native (little-endian) order; PNG stores big-endian
    }
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG encoding ----

struct JpegErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpeg_error_jump(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorJump*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpeg_message_ignore(j_common_ptr) {}

// One 8-bit RGB row of the picture, converted when its layout differs.
void rgb_row(const Picture& p, std::uint32_t y, std::uint8_t* out) {
    const std::uint8_t* row = p.pixels.data() + p.row_size() * y;
    const int c = p.channels;
    if (p.bytes_per_sample == 1) {
        for (std::uint32_t x = 0; x < p.width; ++x, row += c, out += 3) {
            if (c >= 3) {
                out[0] = row[0], out[1] = row[1], out[2] = row[2];
            } else {
                out[0] = out[1] = out[2] = row[0];
            }
        }
        return;
    }
    auto* s = reinterpret_cast<const std::uint16_t*>(row);
    auto to8 = [](std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); };
    for (std::uint32_t x = 0; x < p.width; ++x, s += c, out += 3) {
        if (c >= 3) {
            out[0] = to8(s[0]), out[1] = to8(s[1]), out[2] = to8(s[2]);
        } else {
            out[0] = out[1] = out[2] = to8(s[0]);
        }
    }
}

bool write_jpeg(const Picture& picture, int quality, std::uint8_t* scratch, unsigned char** buffer,
                unsigned long* size) {
    jpeg_compress_struct cinfo{};
    JpegErrorJump err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_error_jump;
    err.mgr.output_message = jpeg_message_ignore;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = picture.width;
    cinfo.image_height = picture.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const bool direct = picture.channels == 3 && picture.bytes_per_sample == 1;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row;
        if (direct) {
            row = const_cast<JSAMPROW>(picture.pixels.data() + picture.row_size() * cinfo.next_scanline);
        } else {
            rgb_row(picture, cinfo.next_scanline, scratch);
            row = scratch;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

Picture decode(std::span<const std::uint8_t> bytes, std::uint64_t memory_limit) {
    return decode_oriented(bytes, 1, memory_limit);
}

Picture decode_upright(std::span<const std::uint8_t> bytes, int orientation, std::uint64_t memory_limit) {
    return decode_oriented(bytes, orientation, memory_limit);
}

std::optional<std::vector<std::uint8_t>> encode_png(const Picture& picture) {
    if (picture.empty() || picture.channels < 1 || picture.channels > 4 ||
        picture.pixels.size() < picture.row_size() * picture.height) {
        return std::nullopt;
    }
    std::vector<png_bytep> rows(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        rows[y] = const_cast<png_bytep>(picture.pixels.data() + picture.row_size() * y);
    }
    std::vector<std::uint8_t> out;
    out.reserve(picture.pixels.size() / 2);
    if (!write_png(picture, rows, &out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> encode_jpeg(const Picture& picture, int quality) {
    if (picture.empty() || picture.channels < 1 || picture.channels > 4 ||
        picture.pixels.size() < picture.row_size() * picture.height || picture.width > 65500 ||
        picture.height > 65500) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(picture.width) * 3);
    // Room for a typical result up front, so the encoder does not grow its buffer step by step
    // (pages that stay unused are never touched).
    unsigned long size = static_cast<unsigned long>(picture.width) * picture.height * 3 / 2 + 65536;
    auto* const initial = static_cast<unsigned char*>(std::malloc(size));
    if (!initial) {
        size = 0;
    }
    unsigned char* buffer = initial;
    bool ok = write_jpeg(picture, quality, scratch.data(), &buffer, &size);
    std::optional<std::vector<std::uint8_t>> out;
    if (ok && buffer) {
        out.emplace(buffer, buffer + size);
    }
    // When the result outgrew the first buffer, libjpeg moved to one of its own and left ours.
    if (buffer != initial) {
        std::free(buffer);
    }
    std::free(initial);
    return out;
}

}  // namespace tlw::images
