// The EPUB export of the reference book: 40 chapters of XHTML (about 600 KB), 10 pictures and a
// cover, level "none" (target: at most 150 ms), beside pandoc writing EPUB 3 from the same chapter
// HTML and pictures (its whole run, as the counter "pandoc_ms"; target: the export at least 5 times
// faster). And level "compact" over 30 photographs of 4000 × 3000, reported per picture
// ("ms_per_image"). Run with --benchmark_repetitions=3 on a quiet machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "db/images.hpp"
#include "db/project_files.hpp"
#include "db/settings.hpp"
#include "epub/epub.hpp"
#include "images/images.hpp"

namespace {

namespace fs = std::filesystem;
using tlw::epub::Bytes;

// The folder is created on the first call and shared by both benchmarks. The process id in its
// name keeps two concurrent runs from writing over each other's files.
fs::path work_dir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tlw-epub-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// About `size` bytes of chapter HTML: a heading and paragraphs of pseudo-random prose.
std::string chapter_html(int n, std::size_t size, const std::string& picture) {
    // The list holds 24 words, the bound used in the draw below; the two must change together.
    static const char* words[] = {"the",   "lantern", "road",  "was",  "dark", "and",   "she",    "walked",
                                  "along", "river",   "quiet", "when", "rain", "began", "to",     "fall",
                                  "over",  "old",     "stone", "town", "a",    "voice", "called", "her"};
    // Seeding with the chapter number makes the two calls for one chapter draw the same prose,
    // although their picture tags differ. A longer tag can at most end the text a little earlier.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::string out = "<h1 class=\"chapter-title\">Chapter " + std::to_string(n + 1) + "</h1>\n" + picture;
    // The size is tested only between paragraphs, so the text ends at or somewhat past the
    // requested size and its last paragraph is complete.
    while (out.size() < size) {
        out += "<p>";
        for (int w = 0; w < 50; ++w) {
            out += words[rng() % 24];
            // A full stop follows words 13, 26 and 39 of the 50; the other words get a space.
            out += w % 13 == 12 ? ". " : " ";
        }
        out += "<em>said</em> &amp; done.</p>\n";
    }
    return out;
}

// Stands in for picture data where nothing decodes it: the bytes are not a valid JPEG, so they
// suit only level "none".
Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// A photograph-like 4000 × 3000 JPEG: smooth gradients with grain.
Bytes photograph(unsigned seed) {
    tlw::images::Picture p;
    p.width = 4000;
    p.height = 3000;
    p.channels = 3;
    p.pixels.resize(p.row_size() * p.height);
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // The index assumes rows of exactly width × 3 bytes with no padding between them.
            auto* px = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 3];
            int grain = static_cast<int>(rng() % 16);
            // The seed shifts red by 20 per picture, so the photographs differ in more than their
            // grain. For x = 2000, grain 5 and seed 3 this gives 127 + 5 + 60 = 192. Sums above
            // 255 wrap around, which leaves hard edges in the gradient.
            px[0] = static_cast<std::uint8_t>((x * 255 / p.width + grain + seed * 20) % 256);
            px[1] = static_cast<std::uint8_t>((y * 255 / p.height + grain) % 256);
            px[2] = static_cast<std::uint8_t>(((x + y) * 128 / p.width + grain) % 256);
        }
    return *tlw::images::encode_jpeg(p, 88);
}

// One book in two forms: the project with its request for the export, and loose files for pandoc.
// Both must carry the same content for the times to be comparable.
struct Book {
    std::string project;
    tlw::epub::EpubExportRequest request;
    fs::path html_dir;  // the chapters and pictures as files, for pandoc
};

// The reference book at level "none": 10 pictures of 300 KB (stored bytes, never decoded at this
// level) in chapters 0, 4, 8, ..., and a cover.
const Book& reference_book() {
    // Built once per process, because the benchmark function may be entered several times while
    // the iteration count is settled or for repetitions. The project and the files are then reused
    // unchanged.
    static Book book = [] {
        Book b;
        b.project = (work_dir() / "reference.tlw").string();
        b.html_dir = work_dir() / "html";
        fs::create_directories(b.html_dir);
        auto conn = tlw::db::open_project_file(b.project);
        auto cover = random_bytes(300'000, 99);
        auto cover_id =
            tlw::db::insert_image(conn, cover, "image/jpeg", tlw::images::sha256_hex(cover), cover, "image/jpeg");
        tlw::db::set_book_setting(conn, "cover_image_id", std::to_string(cover_id));
        b.request.title = "The Lantern Road";
        b.request.author = "Ann Author";
        b.request.language = "en";
        b.request.css = "p { text-indent: 1.5em; margin: 0; }\n";
        b.request.compression_level = "none";
        std::size_t total = 0;
        for (int i = 0; i < 40; ++i) {
            // Two tags for the same picture: one addresses it by its id in the project, the other
            // by the name of the file written for pandoc. Both stay empty in chapters without a
            // picture.
            std::string ours, theirs;
            if (i % 4 == 0) {
                auto bytes = random_bytes(300'000, static_cast<unsigned>(i));
                auto id = tlw::db::insert_image(conn, bytes, "image/jpeg", tlw::images::sha256_hex(bytes), bytes,
                                                "image/jpeg");
                std::string file = "img" + std::to_string(id) + ".jpg";
                std::ofstream(b.html_dir / file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                ours = "<p><img alt=\"\" src=\"tlw-image://localhost/v1/" + std::to_string(id) + "\" /></p>\n";
                theirs = "<p><img alt=\"\" src=\"" + file + "\" /></p>\n";
            }
            std::string html = chapter_html(i, 15'000, ours);
            // Counts the export's HTML only: 40 chapters of at least 15,000 bytes, so 600,000 or
            // slightly more.
            total += html.size();
            b.request.chapters.push_back({"Chapter " + std::to_string(i + 1), "", html});
            char name[32];
            // The zero padding keeps the shell's expansion of ch*.html in reading order; without
            // it ch10 would come before ch2.
            std::snprintf(name, sizeof name, "ch%02d.html", i);
            std::ofstream(b.html_dir / name) << "<html><head><title>Chapter " << i + 1 << "</title></head><body>\n"
                                             << chapter_html(i, 15'000, theirs) << "</body></html>\n";
        }
        std::ofstream(b.html_dir / "cover.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(cover.data()), static_cast<std::streamsize>(cover.size()));
        std::ofstream(b.html_dir / "style.css") << b.request.css;
        std::printf("reference book: %zu bytes of chapter HTML\n", total);
        return b;
    }();
    return book;
}

// The project is opened and, on first use, built before the loop, so the measured time is the
// export alone. Pandoc runs once per call after the loop and does not enter the benchmark's own
// time.
void BM_ExportReferenceBook(benchmark::State& state) {
    const Book& book = reference_book();
    auto conn = tlw::db::open_project_file(book.project);
    std::size_t size = 0;
    for (auto _ : state) {
        Bytes epub = tlw::epub::export_epub(conn, book.request);
        size = epub.size();
        benchmark::DoNotOptimize(epub.data());
    }
    state.counters["epub_bytes"] = static_cast<double>(size);

    // pandoc from the same chapter HTML, pictures and cover, its whole run.
    std::string command = "cd '" + book.html_dir.string() +
                          "' && pandoc -f html -t epub3 --resource-path=. --epub-cover-image=cover.jpg "
                          "--css=style.css --metadata title='The Lantern Road' -o book.epub ch*.html";
    auto start = std::chrono::steady_clock::now();
    // The change of folder happens in the child shell only, so this process keeps its working
    // directory. The measured time includes starting that shell.
    int rc = std::system(command.c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A value of -1 marks a failed run, for example when pandoc is not installed, so it cannot be
    // read as a time.
    state.counters["pandoc_ms"] = rc == 0 ? ms : -1;
}
BENCHMARK(BM_ExportReferenceBook)->Unit(benchmark::kMillisecond);

void BM_ExportCompactPhotographs(benchmark::State& state) {
    // Drawing and encoding 30 large photographs is slow, so it is done once, outside the timed
    // loop, and the project is kept for repetitions.
    static const std::string project = [] {
        std::string path = (work_dir() / "photos.tlw").string();
        auto conn = tlw::db::open_project_file(path);
        for (unsigned i = 0; i < 30; ++i) {
            auto bytes = photograph(i);
            tlw::db::insert_image(conn, bytes, "image/jpeg", tlw::images::sha256_hex(bytes), {}, "image/jpeg");
        }
        return path;
    }();
    auto conn = tlw::db::open_project_file(project);
    tlw::epub::EpubExportRequest request;
    request.title = "Photographs";
    request.compression_level = "compact";
    std::string html;
    // Relies on the 30 inserts into a fresh project having received the ids 1 to 30; another image
    // inserted earlier would shift them.
    for (int id = 1; id <= 30; ++id) html += "<p><img src=\"tlw-image://" + std::to_string(id) + "\" /></p>\n";
    request.chapters.push_back({"Photographs", "", html});
    double total_ms = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Bytes epub = tlw::epub::export_epub(conn, request);
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(epub.data());
    }
    // An export of 6,000 ms in a single iteration reports 200 ms per picture. The figure is the
    // whole export divided by 30, so packing the book is included.
    state.counters["ms_per_image"] = total_ms / static_cast<double>(state.iterations()) / 30.0;
}
// Fixed at one export per run, since each one handles all 30 photographs; repetitions supply
// further samples.
BENCHMARK(BM_ExportCompactPhotographs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
