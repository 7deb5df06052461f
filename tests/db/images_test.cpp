// The image store's rows on a real project file: the readers, a missing row, a preview without its
// type, a column of the wrong storage class, and the writers the upload uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/images.hpp"
#include "db/project_files.hpp"
#include "support.hpp"

namespace tlw::db {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ImageRows : public ::testing::Test {
protected:
    void SetUp() override { conn = open_project_file(dir.file("p.tlw")); }

    testing::TempDir dir;
    Connection conn;
};

TEST_F(ImageRows, Readers) {
    EXPECT_EQ(get_image_blob(conn, 999999), std::nullopt);
    EXPECT_EQ(get_image_hash(conn, 999999), std::nullopt);
    EXPECT_EQ(get_image_preview_or_original(conn, 999999), std::nullopt);
    EXPECT_NO_THROW(delete_image_blob(conn, 999999));

    const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const std::string hash(64, 'a');
    std::int64_t id = insert_image(conn, png, "image/png", hash, png, "image/png");
    EXPECT_EQ(get_image_hash(conn, id), hash);

    // A preview without its type counts as no preview.
    execute(conn, "UPDATE image_blobs SET preview_data = x'00', preview_mime = NULL WHERE id = ?1", id);
    auto shown = get_image_preview_or_original(conn, id);
    EXPECT_EQ(shown->data, png);
    EXPECT_EQ(shown->mime, "image/png");

    // A column of an unexpected storage class is an error, not "no row".
    execute(conn, "UPDATE image_blobs SET data = 'text' WHERE id = ?1", id);
    EXPECT_THROW(get_image_blob(conn, id), DbError);

    delete_image_blob(conn, id);
    EXPECT_EQ(get_image_blob(conn, id), std::nullopt);
}

TEST_F(ImageRows, FindByHashAndFillAMissingPreview) {
    EXPECT_EQ(find_image_by_hash(conn, "ab"), std::nullopt);
    execute(conn, "INSERT INTO image_blobs (data, mime, byte_size, hash) VALUES (x'01', 'image/png', 1, 'ab')");
    auto id = find_image_by_hash(conn, "ab");
    ASSERT_TRUE(id);
    EXPECT_FALSE(image_has_preview(conn, *id));
    EXPECT_EQ(get_image_preview_or_original(conn, *id)->data, Bytes{1});

    set_image_preview(conn, *id, {2, 3}, "image/jpeg");
    EXPECT_TRUE(image_has_preview(conn, *id));
    auto shown = get_image_preview_or_original(conn, *id);
    EXPECT_EQ(shown->data, (Bytes{2, 3}));
    EXPECT_EQ(shown->mime, "image/jpeg");

    // The upload treats this error as "no preview" and writes one.
    EXPECT_THROW(image_has_preview(conn, 999999), DbError);
    // A second row with equal bytes is refused by the table, so the upload looks first.
    EXPECT_THROW(insert_image(conn, {1}, "image/png", "ab", {1}, "image/png"), DbError);
}

}  // namespace
}  // namespace tlw::db
