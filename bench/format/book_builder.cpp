/*
 * Supplies the path of a project file that benchmarks can open, either a corpus novel's or a
 * synthetic book's. The synthetic book is filled under a temporary name, within one transaction,
 * and takes its final name only once committed and closed. A file found under the final name is
 * therefore complete and is returned at once, so changes to the build steps show only after that
 * file is deleted. Fixed random seeds keep the picture noise the same from build to build.
 */
#include "book_builder.hpp"

#include "../scanner/corpus_projects.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "db/active_book.hpp"
#include "db/chapters.hpp"
#include "db/format_defaults.hpp"
#include "db/format_profiles.hpp"
#include "db/project_files.hpp"
#include "db/settings.hpp"
#include "images/images.hpp"

namespace tlw::format::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kChapters = 40;
// Must cover every fourth chapter: 40 / 4 gives indices 0 to 9 into the uploaded images.
constexpr int kChapterImages = 10;

fs::path fixtures() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    return fs::path(source ? source : TLW_DEFAULT_SOURCE_DIR) / "tests" / "fixtures" / "ydoc" / "out" / "manuscript";
}

// A missing fixture ends the process in the middle of the build; the half-built file it leaves is
// removed by the next build.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing fixture %s (run scripts/gen-fixtures.sh)\n", path.c_str());
        std::exit(1);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A photograph-sized JPEG of smooth noise: decodable, so that compile benchmarks can place it.
std::vector<std::uint8_t> photo(std::uint32_t seed) {
    images::Picture picture;
    picture.width = 1600;
    picture.height = 1200;
    picture.channels = 3;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // Three channels share one column value: column 1599 gives 199, and noise of at most 31
        // brings it to 230, so the sum fits a byte.
        picture.pixels[i] = static_cast<std::uint8_t>((i / 3 % picture.width) / 8 + rng() % 32);
    }
    auto encoded = images::encode_image(picture, "image/jpeg", 85);
    return encoded ? encoded->bytes : std::vector<std::uint8_t>{};
}

}  // namespace

std::string book_project() {
    const char* novel = std::getenv("TLW_BENCH_NOVEL");
    if (novel && *novel) {
        // The corpus projects are made without the format profiles, which the formatting page seeds
        // on its first visit: they are seeded here the same way.
        const std::string path = tlw::bench::corpus_project(novel);
        db::Connection conn = db::open_project_file(path);
        // Seeding only an empty list keeps repeated calls from adding the profiles twice.
        if (db::list_format_profiles(conn).empty()) db::seed_default_profiles(conn, db::active_book_id(conn));
        return path;
    }
    const char* base = std::getenv("TMPDIR");
    const fs::path dir = fs::path(base && *base ? base : "/tmp") / "tlw-format-bench";
    fs::create_directories(dir);
    const std::string path = (dir / "book-300-pages.tlw").string();
    if (fs::exists(path)) return path;
    const std::string building = path + ".building.tlw";
    fs::remove(building);
    {
        // The inner block closes the connection before the file is renamed.
        db::Connection conn = db::open_project_file(building);
        db::Transaction tx(conn);
        db::seed_default_profiles(conn, db::active_book_id(conn));
        std::vector<std::int64_t> image_ids;
        for (int i = 0; i < kChapterImages; ++i)
            image_ids.push_back(images::upload_image(conn, photo(i), "image/jpeg"));
        const std::int64_t cover = images::upload_image(conn, photo(99), "image/jpeg");
        db::set_book_setting(conn, "cover_image_id", std::to_string(cover));
        db::set_book_setting(conn, "author_name", "Mara Quill");
        for (int i = 0; i < kChapters; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "chapter_%02d.bin", i);
            const std::int64_t id = db::add_chapter(conn, "Chapter " + std::to_string(i + 1));
            db::update_chapter_content(conn, id, read_bytes(fixtures() / name));
            db::ChapterMetadata meta;
            meta.title = "Chapter " + std::to_string(i + 1);
            meta.subtitle = i % 3 == 0 ? "A part of the harbour" : "";
            // Chapters 0, 4, 8 and so on get an image; i = 36 takes index 9, the last.
            if (i % 4 == 0) meta.chapter_image_id = image_ids[static_cast<std::size_t>(i / 4)];
            db::update_chapter_metadata(conn, id, meta);
        }
        tx.commit();
    }
    // Both names lie in one directory, so the rename copies no data.
    fs::rename(building, path);
    return path;
}

}  // namespace tlw::format::bench
