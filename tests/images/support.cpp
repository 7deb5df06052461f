/*
 * Builds the inputs of the image tests in memory: raw pictures, encoded files and orientation
 * blocks, along with a fresh project database. A TIFF block is made first and then spliced into an
 * already encoded JPEG, PNG or WebP, with the lengths and checksums of that container worked out
 * by hand. The WebP and JPEG encoders drive libwebp and libjpeg directly, copy the library's
 * buffer into a vector and then free it. The splicing functions expect well-formed input and do
 * not check it.
 */
#include "support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "db/active_book.hpp"
#include "db/schema.hpp"

namespace tlw::images::testing {
namespace {

// Appends the low 16 bits of v, since push_back narrows each part to a byte. 0x010F becomes 01 0F
// in big-endian order and 0F 01 in little-endian order.
void put16(Bytes& b, std::uint32_t v, bool be) {
    if (be) {
        b.push_back(v >> 8), b.push_back(v & 0xFF);
    } else {
        b.push_back(v & 0xFF), b.push_back(v >> 8);
    }
}

void put32(Bytes& b, std::uint32_t v, bool be) {
    if (be) {
        put16(b, v >> 16, true), put16(b, v & 0xFFFF, true);
    } else {
        put16(b, v & 0xFFFF, false), put16(b, v >> 16, false);
    }
}

void put_be32(Bytes& b, std::uint32_t v) { put32(b, v, true); }

}  // namespace

db::Connection open_project(const std::string& path) {
    auto conn = db::open_database(path, db::OpenMode::Create);
    db::init_schema(conn);
    db::ensure_books(conn, "Test");
    return conn;
}

Picture pattern(std::uint32_t width, std::uint32_t height, int channels, int bytes_per_sample) {
    Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.bytes_per_sample = bytes_per_sample;
    p.pixels.resize(p.row_size() * height);
    // Counts samples across the whole picture; with 16-bit samples it therefore indexes the buffer
    // through a uint16_t pointer.
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // One step in y, x or channel changes v by 131, 7 or 53, none a multiple of 256,
                // so neighbours still differ after the cut to 8 bits. For x = 2, y = 1, c = 1 the
                // value is 131 + 14 + 53 = 198, stored at 16 bits as 198 * 31 + 5 = 6143.
                std::uint32_t v = (y * 131 + x * 7 + c * 53) & 0xFFFF;
                if (bytes_per_sample == 2) {
                    auto* s = reinterpret_cast<std::uint16_t*>(p.pixels.data());
                    s[i++] = static_cast<std::uint16_t>(v * 31 + 5);
                } else {
                    p.pixels[i++] = static_cast<std::uint8_t>(v);
                }
            }
        }
    }
    return p;
}

Picture noise(std::uint32_t width, std::uint32_t height, int channels, std::uint32_t seed) {
    Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels.resize(p.row_size() * height);
    // The + 1 gives seed 0 a nonzero start; a xorshift generator that reaches zero stays there.
    // The same seed always yields the same picture.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& b : p.pixels) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b = static_cast<std::uint8_t>(state);
    }
    return p;
}

Bytes tiff_with_orientation(int value, bool big_endian) {
    // The byte-order mark is followed by 42 written in that same order. The finished block is 38
    // bytes: 8 of header, 2 of entry count, two entries of 12 and 4 for the next offset.
    Bytes t = big_endian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    put32(t, 8, big_endian);  // IFD0 offset
    put16(t, 2, big_endian);  // two entries
    // An entry is tag, type, count and a four-byte value field. Four ASCII bytes just fit in that
    // field, so no offset to outside data is needed.
    put16(t, 0x010F, big_endian), put16(t, 2, big_endian), put32(t, 4, big_endian), put32(t, 0, big_endian);
    put16(t, 0x0112, big_endian), put16(t, 3, big_endian), put32(t, 1, big_endian);
    // A 16-bit value sits in the first half of the four-byte field in either byte order, so it is
    // written with put16 and then padded. A big-endian put32 would place it in the wrong half.
    put16(t, static_cast<std::uint32_t>(value), big_endian), put16(t, 0, big_endian);
    put32(t, 0, big_endian);  // no next IFD
    return t;
}

Bytes jpeg_with_exif(const Bytes& jpeg, const Bytes& tiff) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    // An APP0 first, as cameras and editors often write one.
    Bytes app0 = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    out.insert(out.end(), app0.begin(), app0.end());
    // The segment length counts its own two bytes and the six-byte Exif header but not the marker.
    // A 38-byte block gives 46; the total must fit in 16 bits.
    std::size_t length = 2 + 6 + tiff.size();
    out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes png_with_exif(const Bytes& png, const Bytes& tiff) {
    // Signature of 8 bytes, then IHDR with 13 bytes of data and 12 of length, type and CRC: the
    // new chunk goes in at offset 33.
    const std::size_t after_ihdr = 8 + 12 + 13;
    Bytes out(png.begin(), png.begin() + after_ihdr);
    // Type and data are gathered separately because the CRC covers both, while the length field
    // counts the data alone.
    Bytes chunk = {'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    put_be32(out, static_cast<std::uint32_t>(tiff.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    put_be32(out, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    out.insert(out.end(), png.begin() + after_ihdr, png.end());
    return out;
}

Bytes webp_with_exif(const Bytes& webp, const Bytes& tiff) {
    Bytes out = webp;
    out.insert(out.end(), {'E', 'X', 'I', 'F'});
    put32(out, static_cast<std::uint32_t>(tiff.size()), false);
    out.insert(out.end(), tiff.begin(), tiff.end());
    // RIFF chunks start at even offsets, so an odd block gets a padding byte that the chunk's own
    // size does not count.
    if (tiff.size() & 1) {
        out.push_back(0);
    }
    // The RIFF size covers everything after the first 8 bytes, padding included, so it is
    // rewritten, little-endian, once the chunk is in place.
    std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    }
    return out;
}

Bytes encode_webp(const Picture& picture) {
    std::uint8_t* output = nullptr;
    int stride = static_cast<int>(picture.row_size());
    std::size_t size =
        picture.channels == 4
            ? WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height, stride, &output)
            : WebPEncodeLosslessRGB(picture.pixels.data(), picture.width, picture.height, stride, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes encode_webp_animation(const Picture& first) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* enc = WebPAnimEncoderNew(first.width, first.height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    Picture second = first;
    // Alpha is inverted too, so opaque pixels of the first frame are fully transparent in the
    // second.
    for (auto& b : second.pixels) {
        b = static_cast<std::uint8_t>(255 - b);
    }
    int timestamp = 0;
    for (const Picture* frame : {&first, static_cast<const Picture*>(&second)}) {
        WebPPicture pic;
        WebPPictureInit(&pic);
        // The import reads use_argb and the dimensions to decide what to allocate and fill, so
        // they are set before it.
        pic.use_argb = 1;
        pic.width = static_cast<int>(frame->width);
        pic.height = static_cast<int>(frame->height);
        WebPPictureImportRGBA(&pic, frame->pixels.data(), static_cast<int>(frame->row_size()));
        WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
        WebPPictureFree(&pic);
        timestamp += 100;
    }
    // A null frame ends the animation, and its timestamp fixes how long the last frame lasts:
    // frames start at 0 and 100 ms, and the end is at 200.
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(enc, &data);
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

Bytes encode_progressive_jpeg(const Picture& rgb) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager must be attached before the compressor is created, because creation itself
    // may report errors. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = rgb.width;
    cinfo.image_height = rgb.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // jpeg_set_defaults fills comp_info and chooses subsampled chroma, so the factors are
    // overridden after it and before compression starts.
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which drives the loop. The const_cast only
    // satisfies the API, which reads the row.
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPROW>(rgb.pixels.data() + rgb.row_size() * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // buffer and size are final only after jpeg_finish_compress. libjpeg allocated the memory with
    // malloc, hence std::free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The caller provides out with room for width * height * channels bytes, rows tightly packed.
// Samples are filtered as they are, without gamma conversion, and the result is false if stb
// reports failure.
bool stb_triangle_resize(const Picture& picture, std::uint32_t width, std::uint32_t height, std::uint8_t* out) {
    return stbir_resize_uint8_generic(
               picture.pixels.data(), picture.width, picture.height, static_cast<int>(picture.row_size()), out, width,
               height, static_cast<int>(width * picture.channels), picture.channels, STBIR_ALPHA_CHANNEL_NONE, 0,
               STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tlw::images::testing
