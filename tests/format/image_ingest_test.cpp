/*
 * Checks how a reference to a stored image turns into a file for the compile.
 * parse_image_reference takes the row id out of the reference, read_image_table loads the row with
 * either its full or its preview data, and ingest_image joins the two and enters the bytes in an
 * ImageFiles map under a path built from their hash. Since ingest_image sees only the table and
 * not the connection, a test has to bring its rows into their final state before reading the
 * table.
 */
#include "format/image_ingest.hpp"

#include <cstdio>

#include <gtest/gtest.h>

#include "db/connection.hpp"
#include "db/images.hpp"
#include "format/pipeline.hpp"
#include "images/images.hpp"
#include "support/project_file.hpp"

namespace tlw::format {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores an image and returns its row id. Without a preview, both preview columns are set to NULL
// afterwards, so the row counts as having none whatever the insert stored for an empty vector.
std::int64_t add_image(db::Connection& conn, const Bytes& data, const std::string& mime, const Bytes& preview = {},
                       const std::string& preview_mime = "") {
    std::int64_t id = db::insert_image(conn, data, mime, images::sha256_hex(data), preview, preview_mime);
    if (preview.empty())
        db::execute(conn, "UPDATE image_blobs SET preview_data = NULL, preview_mime = NULL WHERE id = ?1", id);
    return id;
}

// The stored image of `id` as a compile reads it, or none.
ImageTable table_of(db::Connection& conn, std::int64_t id, bool preview) {
    return read_image_table(conn, {id}, preview);
}

// Sixteen digits and the terminator fill the 17 bytes exactly. There is no zero padding, so a hash
// with leading zeros gives a shorter file name. The cast matches %llx on platforms where uint64_t
// is unsigned long.
std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
    return buf;
}

// The id is the last path segment once query, fragment and a trailing slash are gone:
// "localhost/v1/42?v=3#x" gives 42. One sign is accepted, two are not. The largest 64-bit value
// still parses, while twenty nines overflow and give no id instead of a wrapped one.
TEST(ImageReference, Forms) {
    struct Case {
        std::string reference;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"tlw-image://42", 42},
        {"tlw-image://localhost/v1/42?v=3#x", 42},
        {"tlw-image://localhost/v1/42#x?y", 42},
        {"http://tlw-image.localhost/v1/42/", 42},
        {"https://tlw-image.localhost/42", 42},
        {"tlw-image://-5", -5},
        {"tlw-image://+7", 7},
        {"tlw-image://9223372036854775807", INT64_MAX},
        // Other forms and ids that do not parse.
        {"http://tlw-image.localhost42", std::nullopt},
        {"http://other.localhost/42", std::nullopt},
        {"TLW-IMAGE://42", std::nullopt},
        {"tlw-image://", std::nullopt},
        {"tlw-image://abc", std::nullopt},
        {"tlw-image://+", std::nullopt},
        {"tlw-image://-", std::nullopt},
        {"tlw-image://+-5", std::nullopt},
        {"tlw-image://4 2", std::nullopt},
        {"tlw-image://99999999999999999999", std::nullopt},
        {"/tlw-img-1.png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_image_reference(c.reference), c.id) << c.reference;
}

TEST(ImageReference, ExtensionByMime) {
    const std::pair<std::string, std::string> cases[] = {
        {"image/jpeg", "jpg"},  {"image/jpg", "jpg"},     {"image/png", "png"},  {"image/gif", "gif"},
        {"image/webp", "webp"}, {"image/svg+xml", "svg"}, {"image/avif", "png"}, {"", "png"}};
    for (const auto& [mime, ext] : cases) EXPECT_EQ(image_extension_for_mime(mime), ext) << mime;
}

// Empty input returns the starting value of 64-bit FNV-1a. The hash is part of the file paths, so
// a change of the algorithm would rename every image in the markup.
TEST(ImageReference, Fnv1a) {
    EXPECT_EQ(fnv1a_64({}), 14695981039346656037ULL);
    EXPECT_EQ(fnv1a_64({'a'}), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a_64({'f', 'o', 'o', 'b', 'a', 'r'}), 0x85944171f73967e8ULL);
}

TEST(IngestImage, RegistersOneFilePerContent) {
    testing::ProjectFile project;
    auto& conn = project.conn();
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 1, 2, 3};
    const Bytes preview = {0xFF, 0xD8, 0xFF, 9};
    const std::int64_t id = add_image(conn, jpeg, "image/jpeg", preview, "image/jpeg");
    const std::int64_t avif = add_image(conn, {'a', 'v', 'i', 'f'}, "image/avif");

    ImageFiles files;
    // The full-size table serves two references of different form, which isolates the reference as
    // the only thing that varies.
    const ImageTable full_images = table_of(conn, id, false);
    auto full = ingest_image("tlw-image://" + std::to_string(id), files, full_images);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->path, "/tlw-img-" + hex(fnv1a_64(jpeg)) + ".jpg");
    EXPECT_EQ(full->extension, "jpg");
    // Another scheme and version segment but the same row, so the path is the same and the map
    // stays at one entry.
    auto again = ingest_image("https://tlw-image.localhost/v2/" + std::to_string(id), files, full_images);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path, full->path);
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(files.at(full->path), jpeg);

    // The preview is other content, so another file.
    auto small = ingest_image("tlw-image://" + std::to_string(id), files, table_of(conn, id, true));
    ASSERT_TRUE(small);
    EXPECT_NE(small->path, full->path);
    EXPECT_EQ(files.at(small->path), preview);
    EXPECT_EQ(files.size(), 2u);

    // Without a stored preview the preview compile takes the full image; an unknown type is PNG.
    auto other = ingest_image("tlw-image://" + std::to_string(avif), files, table_of(conn, avif, true));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->path.ends_with(".png"));
    EXPECT_EQ(files.at(other->path), (Bytes{'a', 'v', 'i', 'f'}));
}

TEST(IngestImage, NothingForMissingImagesAndStorageErrors) {
    testing::ProjectFile project;
    auto& conn = project.conn();
    ImageFiles files;
    EXPECT_FALSE(ingest_image("tlw-image://-5", files, table_of(conn, -5, false)));
    EXPECT_FALSE(ingest_image("tlw-image://12345", files, table_of(conn, 12345, true)));
    const std::int64_t id = add_image(conn, {1, 2, 3}, "image/png");
    // The table holds a usable row this time, so the failure comes from the reference alone.
    EXPECT_FALSE(ingest_image("tlw-image://abc", files, table_of(conn, id, true)));
    // Puts a text value where a blob belongs. The update has to come before table_of, and the
    // image then counts as absent.
    db::execute(conn, "UPDATE image_blobs SET data = 'text' WHERE id = ?1", id);
    EXPECT_FALSE(ingest_image("tlw-image://" + std::to_string(id), files, table_of(conn, id, false)));
    // A failed ingest leaves no entry behind, not even an empty one.
    EXPECT_TRUE(files.empty());
}

}  // namespace
}  // namespace tlw::format
