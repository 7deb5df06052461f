// PNG decoding with libpng, a row at a time straight into the picture's buffer, so the decode holds
// nothing of picture size beside the picture itself. A picture that is turned upright is decoded a
// band of rows at a time, each band placed turned before the next is read. libpng reports fatal
// errors by longjmp; every call that may jump runs in a small function of its own that sets the
// jump point and holds no C++ object with a destructor, so a jump never skips one.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "images/codec.hpp"
#include "images/working_memory.hpp"

namespace tlw::images {
namespace {

struct PngError {
    std::jmp_buf jump;
    char message[256];
};

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void error_exit(png_structp png, png_const_charp message) {
    auto* err = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(err->message, sizeof err->message, "PNG: %s", message ? message : "unreadable image");
    std::longjmp(err->jump, 1);
}

void warning_ignore(png_structp, png_const_charp) {}

void read_source(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (length > src->size - src->pos) {
        png_error(png, "truncated file");
    }
    std::memcpy(out, src->data + src->pos, length);
    src->pos += length;
}

struct Layout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    int bit_depth = 0;
    int passes = 1;
};

// Reads the header and asks for the layout the picture decodes to: palette and low-bit grey widen
// to 8 bits, a tRNS chunk becomes alpha, 16-bit samples stay 16-bit in native byte order. CRCs are
// not checked, as the other decoders of the system do not check them either.
bool read_header(png_structp png, png_infop info, PngError* err, Layout* out) {
    if (setjmp(err->jump)) {
        return false;
    }
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    png_set_expand(png);
    if (png_get_bit_depth(png, info) == 16) {
        png_set_swap(png);
    }
    out->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->channels = png_get_channels(png, info);
    out->bit_depth = png_get_bit_depth(png, info);
    return true;
}

// Reads every row of an interlaced picture (each pass revisits them) into `rows`.
bool read_all(png_structp png, PngError* err, png_bytepp rows) {
    if (setjmp(err->jump)) {
        return false;
    }
    png_read_image(png, rows);
    return true;
}

// Reads `count` rows of a picture stored without interlacing, one after another from `first`.
bool read_rows(png_structp png, PngError* err, std::uint8_t* first, std::size_t row_size, std::uint32_t count) {
    if (setjmp(err->jump)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        png_read_row(png, first + row_size * i, nullptr);
    }
    return true;
}

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

Picture decode_png(std::span<const std::uint8_t> bytes, std::uint64_t memory_limit, int orientation) {
    PngError err{};
    Reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, error_exit, warning_ignore);
    if (!r.png || !(r.info = png_create_info_struct(r.png))) {
        throw DecodeError("PNG: out of memory");
    }
    Source src{bytes.data(), bytes.size(), 0};
    png_set_read_fn(r.png, &src, read_source);
    Layout layout;
    if (!read_header(r.png, r.info, &err, &layout)) {
        throw DecodeError(err.message);
    }
    const int bytes_per_sample = layout.bit_depth == 16 ? 2 : 1;
    const std::uint64_t pixel_size = std::uint64_t(layout.channels) * bytes_per_sample;
    const std::uint64_t pixels = checked_pixels(layout.width, layout.height, pixel_size, memory_limit);
    const std::uint64_t row = layout.width * pixel_size;
    const bool turn = orientation >= 2 && orientation <= 8;
    const bool banded = turn && layout.passes == 1;
    const std::uint32_t band = banded ? band_rows(row, memory_limit) : 0;
    // libpng keeps two rows of its own; an interlaced picture needs a pointer per row, and is
    // turned as a whole copy once it is read.
    std::uint64_t decoder = 2 * (row + 1) + std::uint64_t(band) * row;
    if (layout.passes > 1) {
        decoder += std::uint64_t(layout.height) * sizeof(png_bytep);
    }
    const std::uint64_t turned_copy = turn && !banded ? pixels : 0;
    check_working_memory(pixels,
                         std::max({decoder, turned_copy, preview_memory(layout.width, layout.height, pixel_size)}),
                         memory_limit);

    if (banded) {
        Picture out = oriented_shape(layout.width, layout.height, layout.channels, bytes_per_sample, orientation);
        PixelBuffer rows(static_cast<std::size_t>(row) * band);
        for (std::uint32_t y0 = 0; y0 < layout.height; y0 += band) {
            const std::uint32_t count = std::min(band, layout.height - y0);
            if (!read_rows(r.png, &err, rows.data(), static_cast<std::size_t>(row), count)) {
                throw DecodeError(err.message);
            }
            place_rows(rows.data(), y0, count, layout.width, layout.height, orientation, out);
        }
        return out;
    }
    Picture pic;
    pic.width = layout.width;
    pic.height = layout.height;
    pic.channels = layout.channels;
    pic.bytes_per_sample = bytes_per_sample;
    pic.pixels.resize(static_cast<std::size_t>(pixels));
    bool ok;
    if (layout.passes > 1) {
        std::vector<png_bytep> rows(layout.height);
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            rows[y] = pic.pixels.data() + row * y;
        }
        ok = read_all(r.png, &err, rows.data());
    } else {
        ok = read_rows(r.png, &err, pic.pixels.data(), static_cast<std::size_t>(row), layout.height);
    }
    if (!ok) {
        throw DecodeError(err.message);
    }
    if (turn) {
        Picture upright = apply_orientation(pic, orientation);
        return upright;
    }
    return pic;
}

}  // namespace tlw::images
