// Decoding (stb_image for PNG, GIF and CMYK JPEG; libwebp for WebP; libjpeg-turbo's JPEG decoder is
// in jpeg_decode.cpp) and encoding (libpng, libjpeg-turbo).
// The pixel layout of a PNG is read from its own header (colour type, bit depth, tRNS) because
// stb_image reports the file's channel count without the transparency it expands; the decoder is
// then asked for exactly that layout. The memory limit is checked from the header before decoding.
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
#define STBI_ONLY_PNG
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

namespace tlw::images {
namespace {

using Bytes = std::span<const std::uint8_t>;

struct StbFree {
    void operator()(void* p) const { stbi_image_free(p); }
};

// Fails with the limit text when the pixels need more memory than allowed.
std::size_t checked_size(std::uint64_t width, std::uint64_t height, int channels, int bytes_per_sample,
                         std::uint64_t limit) {
    if (width == 0 || height == 0) {
        throw DecodeError("image has no pixels");
    }
    // Each factor is below 2^32, so two products cannot overflow 64 bits before the check.
    std::uint64_t row = width * static_cast<std::uint64_t>(channels * bytes_per_sample);
    if (row > limit || height > limit / row) {
        throw DecodeError("image needs more than " + std::to_string(limit) + " bytes of pixel memory");
    }
    return static_cast<std::size_t>(row * height);
}

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    int bytes_per_sample = 1;
};

// The layout a PNG decodes to: palette and low-bit grey expand to 8 bits, tRNS adds alpha.
PngLayout png_layout(Bytes b) {
    if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        throw DecodeError("PNG header is missing");
    }
    PngLayout out;
    out.width = be32(&b[16]);
    out.height = be32(&b[20]);
    int depth = b[24];
    int colour = b[25];
    bool transparency = false;
    std::size_t pos = 8;
    while (pos + 12 <= b.size()) {
        std::uint32_t length = be32(&b[pos]);
        if (std::memcmp(&b[pos + 4], "IDAT", 4) == 0 || length > b.size() - pos - 12) {
            break;
        }
        if (std::memcmp(&b[pos + 4], "tRNS", 4) == 0) {
            transparency = true;
        }
        pos += 12 + std::size_t(length);
    }
    switch (colour) {
        case 0: out.channels = transparency ? 2 : 1; break;
        case 2: out.channels = transparency ? 4 : 3; break;
        case 3: out.channels = transparency ? 4 : 3; break;
        case 4: out.channels = 2; break;
        case 6: out.channels = 4; break;
        default: throw DecodeError("PNG has an unknown colour type " + std::to_string(colour));
    }
    out.bytes_per_sample = (depth == 16 && colour != 3) ? 2 : 1;
    return out;
}

std::string stb_reason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unreadable image";
}

Picture decode_stb(Bytes b, Format format, std::uint64_t limit) {
    if (b.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw DecodeError("image file is too large to decode");
    }
    const int len = static_cast<int>(b.size());
    Picture pic;
    if (format == Format::Png) {
        // Checked from the file's own header: stb refuses very large files with a text of its own.
        PngLayout layout = png_layout(b);
        pic.channels = layout.channels;
        pic.bytes_per_sample = layout.bytes_per_sample;
        checked_size(layout.width, layout.height, pic.channels, pic.bytes_per_sample, limit);
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(b.data(), len, &w, &h, &comp)) {
        throw DecodeError(stb_reason());
    }
    if (format == Format::Gif) {
        pic.channels = 4;
    } else if (format == Format::Jpeg) {
        pic.channels = comp >= 3 ? 3 : 1;
    }
    std::size_t size = checked_size(w, h, pic.channels, pic.bytes_per_sample, limit);
    int got_w = 0, got_h = 0, file_comp = 0;
    std::unique_ptr<void, StbFree> data;
    if (pic.bytes_per_sample == 2) {
        data.reset(stbi_load_16_from_memory(b.data(), len, &got_w, &got_h, &file_comp, pic.channels));
    } else {
        data.reset(stbi_load_from_memory(b.data(), len, &got_w, &got_h, &file_comp, pic.channels));
    }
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

// The first frame of an animated WebP, composed on its canvas as RGBA.
Picture decode_webp_animation(Bytes b, std::uint64_t limit) {
    Picture pic;
    pic.channels = 4;
    WebPData data{b.data(), b.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw DecodeError("WebP: decoder version mismatch");
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> dec(WebPAnimDecoderNew(&data, &options),
                                                                     WebPAnimDecoderDelete);
    if (!dec) {
        throw DecodeError("WebP: unreadable animation");
    }
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(dec.get(), &info)) {
        throw DecodeError("WebP: unreadable animation");
    }
    std::size_t size = checked_size(info.canvas_width, info.canvas_height, 4, 1, limit);
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp) || !frame) {
        throw DecodeError("WebP: animation has no readable frame");
    }
    pic.width = info.canvas_width;
    pic.height = info.canvas_height;
    pic.pixels.assign(frame, frame + size);
    return pic;
}

Picture decode_webp(Bytes b, std::uint64_t limit) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(b.data(), b.size(), &features);
    if (status != VP8_STATUS_OK) {
        throw DecodeError(webp_status_text(status));
    }
    if (features.has_animation) {
        // The animation decoder allocates its canvas when it is made: check the canvas first.
        checked_size(features.width, features.height, 4, 1, limit);
        return decode_webp_animation(b, limit);
    }
    Picture pic;
    pic.channels = features.has_alpha ? 4 : 3;
    std::size_t size = checked_size(features.width, features.height, pic.channels, 1, limit);
    pic.width = static_cast<std::uint32_t>(features.width);
    pic.height = static_cast<std::uint32_t>(features.height);
    pic.pixels.resize(size);
    int stride = static_cast<int>(pic.row_size());
    std::uint8_t* out = features.has_alpha ? WebPDecodeRGBAInto(b.data(), b.size(), pic.pixels.data(), size, stride)
                                           : WebPDecodeRGBInto(b.data(), b.size(), pic.pixels.data(), size, stride);
    if (!out) {
        throw DecodeError("WebP: corrupt bitstream");
    }
    return pic;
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
    auto format = detect_format(bytes);
    if (!format) {
        throw DecodeError("the image format could not be determined");
    }
    if (*format == Format::Webp) {
        return decode_webp(bytes, memory_limit);
    }
    if (*format == Format::Jpeg) {
        if (auto picture = decode_jpeg(bytes, memory_limit)) {
            return std::move(*picture);
        }
    }
    return decode_stb(bytes, *format, memory_limit);
}

Picture decode_upright(std::span<const std::uint8_t> bytes, int orientation, std::uint64_t memory_limit) {
    if (detect_format(bytes) == Format::Jpeg) {
        if (auto picture = decode_jpeg(bytes, memory_limit, orientation)) {
            return std::move(*picture);
        }
    }
    return apply_orientation(decode(bytes, memory_limit), orientation);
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
