#pragma once
// Helpers of the EPUB tests: archives read back entry by entry, pictures stored in a project.
#include <cstdint>
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "epub/epub.hpp"
#include "zip/zip.hpp"

namespace tlw::epub::testing {

/// One entry of an archive as read back.
struct Entry {
    std::string name;
    zip::Method method;
    std::string data;
};

/// Every entry of the archive, in order.
std::vector<Entry> entries(const Bytes& archive);

/// The content of the entry named `name` (fails the test when absent).
std::string entry(const Bytes& archive, const std::string& name);

/// The names of the entries, in order.
std::vector<std::string> names(const Bytes& archive);

/// Stores the bytes as an image of the project; answers its id.
std::int64_t store_image(db::Connection& conn, const Bytes& bytes, const std::string& mime);

/// A PNG of a patterned picture.
Bytes png(std::uint32_t width, std::uint32_t height, int channels, int bytes_per_sample = 1);

/// Occurrences of `needle` in `text`.
std::size_t count(const std::string& text, const std::string& needle);

}  // namespace tlw::epub::testing
