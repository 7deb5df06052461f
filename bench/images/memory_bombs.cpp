// Peak memory of uploads made to need as much picture memory as the limit lets through: small files
// that decode to about 512 MiB of pixels. Run by hand, one upload per process, under GNU time:
//
//   build/bench/images/image_memory_bombs make /tmp/bombs [one file's name]
//   /usr/bin/time -v build/bench/images/image_memory_bombs upload /tmp/bombs/anim-canvas.webp image/webp
//
// and read "Maximum resident set size" (the driver prints its own figures too). The files:
//   anim-canvas.webp  an animated lossless WebP whose 16383 × 8000 canvas is its first frame;
//   turned.png        a 16384 × 8192 RGBA PNG (512 MiB of pixels) with EXIF orientation 6;
//   progressive.jpg   a 13000 × 13000 progressive JPEG without chroma subsampling, orientation 6
//                     (its decoder keeps every coefficient of the file while it reads the scans);
//   screen.gif        a GIF of one pixel on an 11585 × 11585 logical screen (100 KB with a comment).
// With TLW_BENCH_LOG=1 the upload's log lines (its normalise and preview times) are printed.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include "db/active_book.hpp"
#include "db/connection.hpp"
#include "db/schema.hpp"
#include "images/images.hpp"
#include "log/log.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put_be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) {
        b.push_back(static_cast<std::uint8_t>(v >> s));
    }
}

// A big-endian TIFF block whose only entry is Orientation = 6.
Bytes tiff_orientation_6() {
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
}

Bytes png_chunk(const char* type, const Bytes& data) {
    Bytes out;
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    put_be32(out, static_cast<std::uint32_t>(crc));
    return out;
}

// Rows of a soft diagonal gradient: compresses to almost nothing, yet is not one flat colour.
tlw::images::Picture gradient(std::uint32_t w, std::uint32_t h, int channels) {
    tlw::images::Picture p;
    p.width = w, p.height = h, p.channels = channels;
    p.pixels.resize(p.row_size() * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = p.pixels.data() + p.row_size() * y;
        for (std::uint32_t x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                row[std::size_t(x) * channels + c] =
                    c == 3 ? 255 : static_cast<std::uint8_t>((x / 64 + y / 64) * (c + 1));
            }
        }
    }
    return p;
}

Bytes turned_png() {
    Bytes png = *tlw::images::encode_png(gradient(16384, 8192, 4));
    Bytes exif = png_chunk("eXIf", tiff_orientation_6());
    png.insert(png.begin() + 33, exif.begin(), exif.end());
    return png;
}

Bytes animated_webp() {
    const int w = 16383, h = 8000;
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* enc = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.method = 0;
    tlw::images::Picture frame = gradient(w, h, 4);
    for (int i = 0; i < 2; ++i) {
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.use_argb = 1;
        pic.width = w, pic.height = h;
        WebPPictureImportRGBA(&pic, frame.pixels.data(), w * 4);
        WebPAnimEncoderAdd(enc, &pic, i * 100, &config);
        WebPPictureFree(&pic);
        for (std::size_t k = 0; k < frame.pixels.size(); k += 4) {
            frame.pixels[k] = static_cast<std::uint8_t>(255 - frame.pixels[k]);
        }
    }
    WebPAnimEncoderAdd(enc, nullptr, 200, nullptr);
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(enc, &data)) {
        throw std::runtime_error("could not assemble the animation");
    }
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return out;
}

Bytes progressive_jpeg() {
    const JDIMENSION side = 13000;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = side, cinfo.image_height = side;
    cinfo.input_components = 3, cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes tiff = tiff_orientation_6();
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    std::vector<JSAMPLE> row(std::size_t(side) * 3, 128);
    while (cinfo.next_scanline < side) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Padded past the size under which an upload is its own preview, with a comment extension.
Bytes screen_gif() {
    const std::uint8_t side[2] = {0x41, 0x2D};  // 11585, little-endian
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', side[0], side[1], side[0], side[1], 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0};
    out.insert(out.end(), {0x21, 0xFE});
    for (int block = 0; block < 400; ++block) {
        out.push_back(255);
        out.insert(out.end(), 255, 'x');
    }
    out.push_back(0);
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return out;
}

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

long peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && (argc == 3 || argc == 4)) {
        fs::path dir = argv[2];
        fs::create_directories(dir);
        const std::string only = argc == 4 ? argv[3] : "";
        const std::pair<const char*, Bytes (*)()> files[] = {{"turned.png", turned_png},
                                                             {"screen.gif", screen_gif},
                                                             {"progressive.jpg", progressive_jpeg},
                                                             {"anim-canvas.webp", animated_webp}};
        for (const auto& [name, make] : files) {
            if (only.empty() || only == name) {
                write_file(dir / name, make());
            }
        }
        return 0;
    }
    if (mode == "upload" && argc == 4) {
        if (std::getenv("TLW_BENCH_LOG")) {  // the upload's own lines: its normalise and preview times
            tlw::log::Settings settings;
            settings.to_stdout = true;
            tlw::log::install(settings);
        }
        const Bytes bytes = read_file(argv[2]);
        const fs::path project = fs::temp_directory_path() / ("tlw-bomb-" + std::to_string(::getpid()) + ".tlw");
        auto conn = tlw::db::open_database(project.string(), tlw::db::OpenMode::Create);
        tlw::db::init_schema(conn);
        tlw::db::ensure_books(conn, "Bench");
        const long before = peak_rss_mb();
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t id = tlw::images::upload_image(conn, bytes, argv[3]);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto row = tlw::db::query_int64(conn, "SELECT byte_size FROM image_blobs WHERE id = " + std::to_string(id));
        std::printf("%s: %zu bytes in, %lld stored; %.2f s; peak RSS %ld MB (%ld MB before the upload)\n", argv[2],
                    bytes.size(), static_cast<long long>(row), seconds, peak_rss_mb(), before);
        fs::remove(project);
        return 0;
    }
    std::fprintf(stderr, "usage: %s make DIR [NAME] | upload FILE MIME\n", argv[0]);
    return 2;
}
