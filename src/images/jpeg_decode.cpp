// JPEG decoding with libjpeg-turbo, straight into the picture's buffer. libjpeg reports fatal
// errors by longjmp; every call that may jump runs in a small function of its own that sets the
// jump point and holds no C++ object with a destructor, so a jump never skips one.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "images/codec.hpp"
#include "images/working_memory.hpp"

namespace tlw::images {
namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (such as data cut short) are not fatal: the decoder fills in what is missing, as
// viewers do.
void output_message(j_common_ptr) {}

bool create(jpeg_decompress_struct* cinfo, JpegError* err) {
    if (setjmp(err->jump)) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    return true;
}

bool read_header(jpeg_decompress_struct* cinfo, JpegError* err, const std::uint8_t* data, std::size_t size) {
    if (setjmp(err->jump)) {
        return false;
    }
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// Rows decoded before a band is placed: up to 256, for long runs per destination row even for a
// quarter turn (see transform.cpp); the band of a 6000-pixel-wide photo is 4.6 MB.
constexpr JDIMENSION kMaxBandRows = 256;

// Decodes into `out` row by row, or — when `turned` is given — into a band of `band` rows that is
// placed turned into `turned` before the next band is decoded. 0: failed (message in `err`);
// 1: every row decoded; 2: the decoder stopped early (the buffers start uninitialised, so such a
// picture must not be used).
int read_pixels(jpeg_decompress_struct* cinfo, JpegError* err, std::uint8_t* out, std::size_t row_size, Picture* turned,
                int orientation, JDIMENSION band) {
    if (setjmp(err->jump)) {
        return 0;
    }
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y0 = cinfo->output_scanline;
        JSAMPROW rows[kMaxBandRows];
        JDIMENSION n = 0;
        for (; n < band && y0 + n < cinfo->output_height; ++n) {
            rows[n] = out + row_size * (turned ? n : y0 + n);
        }
        JDIMENSION got = 0;
        while (got < n) {
            JDIMENSION more = jpeg_read_scanlines(cinfo, rows + got, n - got);
            if (more == 0) {
                break;
            }
            got += more;
        }
        if (turned) {
            place_rows(out, y0, got, cinfo->output_width, cinfo->output_height, orientation, *turned);
        }
        if (got < n) {
            jpeg_abort_decompress(cinfo);
            return 2;
        }
    }
    jpeg_abort_decompress(cinfo);  // trailing data after the picture is of no interest
    return 1;
}

// The coefficients a progressive (or multi-scan) file keeps for the whole picture while its scans
// arrive: 64 two-byte values a block of each component, rounded up to whole blocks of an MCU row.
// A baseline file is decoded an MCU row at a time and keeps none.
std::uint64_t coefficient_memory(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode && !cinfo.buffered_image && cinfo.comps_in_scan >= cinfo.num_components) {
        return 0;
    }
    std::uint64_t total = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& comp = cinfo.comp_info[c];
        const std::uint64_t h = comp.h_samp_factor > 0 ? comp.h_samp_factor : 1;
        const std::uint64_t v = comp.v_samp_factor > 0 ? comp.v_samp_factor : 1;
        const std::uint64_t blocks_w = (comp.width_in_blocks + h - 1) / h * h;
        const std::uint64_t blocks_h = (comp.height_in_blocks + v - 1) / v * v;
        total += blocks_w * blocks_h * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

struct Decompressor {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    bool created = false;
    ~Decompressor() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

}  // namespace

std::optional<Picture> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint64_t memory_limit, int orientation) {
    Decompressor d;
    d.cinfo.err = jpeg_std_error(&d.err.mgr);
    d.err.mgr.error_exit = error_exit;
    d.err.mgr.output_message = output_message;
    if (!create(&d.cinfo, &d.err)) {
        throw DecodeError(d.err.message);
    }
    d.created = true;
    if (!read_header(&d.cinfo, &d.err, bytes.data(), bytes.size())) {
        throw DecodeError(d.err.message);
    }
    int channels;
    switch (d.cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            d.cinfo.out_color_space = JCS_GRAYSCALE;
            channels = 1;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            d.cinfo.out_color_space = JCS_RGB;
            channels = 3;
            break;
        default: return std::nullopt;  // CMYK and YCCK: stb_image turns those into RGB
    }
    const std::uint32_t width = d.cinfo.image_width, height = d.cinfo.image_height;
    const std::uint64_t row = std::uint64_t(width) * channels;
    if (width == 0 || height == 0) {
        throw DecodeError("image has no pixels");
    }
    const std::uint64_t pixels = checked_pixels(width, height, channels, memory_limit);
    const bool turn = orientation >= 2 && orientation <= 8;
    const JDIMENSION band = turn ? band_rows(row, memory_limit) : kMaxBandRows;
    const std::uint64_t decoder = coefficient_memory(d.cinfo) + 64 * row + (turn ? std::uint64_t(band) * row : 0);
    check_working_memory(pixels, std::max(decoder, preview_memory(width, height, channels)), memory_limit);
    // What was counted is also libjpeg's own ceiling: past it, it would ask for a backing store,
    // which this build refuses.
    d.cinfo.mem->max_memory_to_use = static_cast<long>(memory_limit + memory_limit / 4 - pixels);
    Picture pic = oriented_shape(width, height, channels, 1, turn ? orientation : 1);
    PixelBuffer rows;
    if (turn) {
        rows.resize(static_cast<std::size_t>(row) * band);
    }
    int read = read_pixels(&d.cinfo, &d.err, turn ? rows.data() : pic.pixels.data(), static_cast<std::size_t>(row),
                           turn ? &pic : nullptr, orientation, band);
    if (read == 0) {
        throw DecodeError(d.err.message);
    }
    if (read == 2) {
        throw DecodeError("JPEG data stopped before the last row");
    }
    return pic;
}

}  // namespace tlw::images
