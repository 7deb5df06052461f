/*
 * Builds the inputs of the EPUB tests and reads their results back. Archives are unpacked whole
 * into memory by one function, and the lookups by name and the list of names both go through it,
 * so they see the same order. Pictures are generated patterns, stored in a project under the hash
 * of their bytes.
 */
#include "epub/support.hpp"

#include <gtest/gtest.h>

#include "db/images.hpp"
#include "images/support.hpp"

namespace tlw::epub::testing {

std::vector<Entry> entries(const Bytes& archive) {
    auto reader = zip::Reader::open_memory(archive);
    std::vector<Entry> out;
    for (std::size_t i = 0; i < reader.size(); ++i) {
        auto data = reader.read(i);
        out.push_back(Entry{reader.name(i), reader.method(i), std::string(data.begin(), data.end())});
    }
    return out;
}

std::string entry(const Bytes& archive, const std::string& name) {
    for (auto& e : entries(archive))
        if (e.name == name) return e.data;
    ADD_FAILURE() << "no entry " << name;
    return {};
}

std::vector<std::string> names(const Bytes& archive) {
    std::vector<std::string> out;
    for (auto& e : entries(archive)) out.push_back(e.name);
    return out;
}

std::int64_t store_image(db::Connection& conn, const Bytes& bytes, const std::string& mime) {
    return db::insert_image(conn, bytes, mime, images::sha256_hex(bytes), bytes, mime);
}

Bytes png(std::uint32_t width, std::uint32_t height, int channels, int bytes_per_sample) {
    return *images::encode_png(images::testing::pattern(width, height, channels, bytes_per_sample));
}

std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    // The search resumes after each match, so overlaps are not counted: "aa" occurs once in "aaa".
    // The needle must not be empty, as the position would then never advance.
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

}  // namespace tlw::epub::testing
