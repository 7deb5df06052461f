/*
 * Fills a new project file with a fixed number of chapters, version rows, activity rows and
 * images, all inside one transaction, and returns its path. The contents come from one seeded
 * generator, so the same shape builds the same data each time. The work happens under a second
 * file name that is renamed at the end, so a file at the final path is a finished build, and later
 * calls return it as it is.
 */
#include "project_builder.hpp"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "db/project_files.hpp"

namespace tlw::db::bench {
namespace {

// An unset or empty TMPDIR falls back to /tmp.
std::filesystem::path folder() {
    const char* base = std::getenv("TMPDIR");
    auto dir = std::filesystem::path(base && *base ? base : "/tmp") / "tlw-db-bench";
    std::filesystem::create_directories(dir);
    return dir;
}

// The generator is taken by reference, so each call continues the sequence and no two blobs start
// from the same state.
std::vector<std::uint8_t> noise(std::int64_t n, std::mt19937_64& rng) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

}  // namespace

std::string project(const std::string& name, const Shape& shape) {
    auto path = (folder() / (name + ".tlw")).string();
    // Only the name decides reuse: the shape is not compared, so a changed shape needs a new name
    // or the old file deleted.
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::string building = path + ".building.tlw";
    // Clears what an interrupted build may have left, which would otherwise be opened and filled a
    // second time.
    std::filesystem::remove(building);
    std::mt19937_64 rng(42);
    {
        // The inner block destroys the statements, the transaction and the connection before the
        // file is renamed.
        Connection conn = open_project_file(building);
        Transaction tx(conn);
        Statement chapter(conn,
                          "INSERT INTO chapters (title, content, sort_order, book_id, version_of, version_label) "
                          "VALUES (?1, ?2, ?3, 1, ?4, ?5)");
        for (int i = 0; i < shape.chapters; ++i) {
            chapter.reset();
            chapter.bind_all("Chapter " + std::to_string(i + 1), noise(shape.chapter_bytes, rng), i, nullptr, nullptr);
            chapter.run();
            // Read before the version inserts, since each of them moves the last row id; every
            // version must point at the live chapter.
            std::int64_t live = conn.last_insert_rowid();
            for (int v = 0; v < shape.versions_per_chapter; ++v) {
                chapter.reset();
                // With version_bytes 0 and chapters of 100,000 bytes, each version gets 25,000.
                // Labels start at "Version 2".
                chapter.bind_all("Chapter " + std::to_string(i + 1),
                                 noise(shape.version_bytes ? shape.version_bytes : shape.chapter_bytes / 4, rng), i,
                                 live, "Version " + std::to_string(v + 2));
                chapter.run();
            }
        }
        Statement activity(conn,
                           "INSERT INTO writing_activity (timestamp, chapter_id, chapter_words, manuscript_words, "
                           "words_delta) VALUES (?1, ?2, ?3, ?4, ?5)");
        for (int i = 0; i < shape.activity_rows; ++i) {
            char ts[32];
            // Days stop at 28, so the date exists in every month; i = 59 gives
            // 2025-12-04T11:59:00.
            std::snprintf(ts, sizeof ts, "2025-%02d-%02dT%02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
            activity.reset();
            activity.bind_all(std::string(ts), 1 + i % 60, 1000 + i % 500, 90000 + i, i % 40 - 10);
            activity.run();
        }
        Statement image(conn,
                        "INSERT INTO image_blobs (data, mime, width, height, byte_size, hash, preview_data, "
                        "preview_mime) VALUES (?1, 'image/jpeg', 4000, 3000, ?2, ?3, ?4, 'image/jpeg')");
        for (int i = 0; i < shape.images; ++i) {
            image.reset();
            image.bind_all(noise(shape.image_bytes, rng), shape.image_bytes, "hash" + std::to_string(i),
                           noise(90'000, rng));
            image.run();
        }
        tx.commit();
    }
    std::filesystem::rename(building, path);
    return path;
}

}  // namespace tlw::db::bench
