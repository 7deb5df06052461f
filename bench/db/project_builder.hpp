#pragma once
// Builds benchmark projects of a given shape once per run, in a folder under the temporary directory.
#include <cstdint>
#include <string>

namespace tlw::db::bench {

struct Shape {
    int chapters = 60;
    int versions_per_chapter = 0;  // extra version rows per chapter
    std::int64_t chapter_bytes = 100'000;
    std::int64_t version_bytes = 0;  // bytes of each version row; 0 for a quarter of chapter_bytes
    int activity_rows = 20'000;
    int images = 25;
    std::int64_t image_bytes = 2'000'000;
};

/// The path of a project of that shape, built on first use (named by `name`).
std::string project(const std::string& name, const Shape& shape);

}  // namespace tlw::db::bench
