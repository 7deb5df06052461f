// Inline images: which references are rewritten, one fetch per picture and export, the level and
// extension tables, and what re-encoding makes of each kind of picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include "db/images.hpp"
#include "epub/epub.hpp"
#include "epub/support.hpp"
#include "images/support.hpp"
#include "support/project_file.hpp"

namespace tlw::epub {
namespace {

using namespace testing;
using tlw::testing::ProjectFile;

// Each test gets its own project and an empty table, but the calls of rewrite within one test
// share that table. A picture collected by one call is therefore still there for the next. Leaving
// out params means no compression.
struct InlineImages : ::testing::Test {
    ProjectFile project;
    ImageTable table;
    std::string rewrite(const std::string& html, std::optional<CompressionParams> params = std::nullopt) {
        return extract_inline_images(html, table, params, project.conn());
    }
};

TEST_F(InlineImages, EveryUrlFormOfAStoredPictureBecomesItsPathInTheBook) {
    auto id = std::to_string(store_image(project.conn(), png(8, 8, 3), "image/png"));
    const std::string forms[] = {
        "tlw-image://" + id,
        "tlw-image://localhost/" + id,
        "TLW-IMAGE://LOCALHOST/V1/" + id,
        "http://tlw-image.localhost/v1/" + id,
        "https://tlw-image.localhost/" + id,
    };
    // The expected tag is the same for each form, so scheme and host match in either letter case
    // and the "v1/" and "localhost/" parts may be absent. Only the attribute value changes; alt
    // and style keep their text and place.
    for (const auto& url : forms) {
        EXPECT_EQ(rewrite("<p><img alt=\"\" src=\"" + url + "\" style=\"width:50%\"></p>"),
                  "<p><img alt=\"\" src=\"images/img-" + id + ".png\" style=\"width:50%\"></p>")
            << url;
    }
    // An upper-case tag name and a line break before the attribute still match, and both come back
    // untouched.
    EXPECT_EQ(rewrite("<IMG\nsrc=\"tlw-image://" + id + "\"/>"), "<IMG\nsrc=\"images/img-" + id + ".png\"/>");
    // Six rewrites of one id leave one entry, since the table is keyed by image id and not by URL.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->second.mime, "image/png");
}

TEST_F(InlineImages, OtherReferencesStayAsTheyAre) {
    auto id = std::to_string(store_image(project.conn(), png(8, 8, 3), "image/png"));
    // The first three hold a stored id but fail on form: single quotes, a query after the id, and
    // an attribute whose name merely ends in src.
    const std::string kept[] = {
        "<img src='tlw-image://localhost/v1/" + id + "'>",
        "<img src=\"tlw-image://localhost/v1/" + id + "?x=1\">",
        "<img data-src=\"tlw-image://" + id + "\">",
        "<img src=\"tlw-image://12345\">",                 // no such picture
        "<img src=\"tlw-image://99999999999999999999\">",  // past the 64-bit range
        "<p>tlw-image://" + id + "</p>",
        "",
    };
    for (const auto& html : kept) EXPECT_EQ(rewrite(html), html);
    // A failed lookup must leave no entry behind either, or the book would gain a picture without
    // content.
    EXPECT_TRUE(table.empty());
}

TEST_F(InlineImages, APictureIsFetchedOncePerExport) {
    auto id = store_image(project.conn(), png(8, 8, 3), "image/png");
    auto ref = "<img src=\"tlw-image://" + std::to_string(id) + "\"/>";
    // The stored picture is an opaque PNG, which compression turns into JPEG, so the new path ends
    // in .jpg although the project holds image/png.
    auto name = "<img src=\"images/img-" + std::to_string(id) + ".jpg\"/>";
    CompressionParams compact{1500, 70};
    EXPECT_EQ(rewrite(ref + ref, compact), name + name);
    // Gone from the project: later fragments still use the first fetch.
    db::delete_image_blob(project.conn(), id);
    // With the row deleted, a second lookup would find nothing and the reference would stay as it
    // was. The rewritten path can only come from the table filled above.
    EXPECT_EQ(rewrite("<p>" + ref + "</p>", compact), "<p>" + name + "</p>");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(id).mime, "image/jpeg");
}

TEST_F(InlineImages, SamePictureInAPageAndTwoChaptersIsPackedOnce) {
    auto id = std::to_string(store_image(project.conn(), png(8, 8, 3), "image/png"));
    std::string html = "<p><img alt=\"\" src=\"tlw-image://localhost/v1/" + id + "\" /></p>";
    EpubExportRequest request;
    request.front_pages = {EpubPage{"Title", "title", html, "front"}};
    request.chapters = {EpubChapter{"One", "", html}, EpubChapter{"Two", "", html}};
    // This goes through the whole export instead of a hand-held table: three documents refer to
    // one id, and a single entry under OEBPS/images/ shows that they share what was collected.
    auto list = names(export_epub(project.conn(), request));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& n) { return n.starts_with("OEBPS/images/"); }), 1);
}

TEST_F(InlineImages, WithoutCompressionStoredBytesGoInAsTheyAreButWebpBecomesPng) {
    Bytes jpeg = *images::encode_jpeg(images::testing::pattern(30, 20, 3, 1), 90);
    Bytes webp = images::testing::encode_webp(images::testing::pattern(30, 20, 3, 1));
    auto jpeg_id = store_image(project.conn(), jpeg, "image/jpeg");
    auto webp_id = store_image(project.conn(), webp, "image/webp");
    // Four bytes that cannot be decoded as WebP. The conversion to PNG fails, and the picture is
    // kept with its own bytes, type and extension instead of being dropped.
    auto bad_id = store_image(project.conn(), {'R', 'I', 'F', 'F'}, "image/webp");
    auto ref = [](std::int64_t id) { return "<img src=\"tlw-image://" + std::to_string(id) + "\"/>"; };
    EXPECT_EQ(rewrite(ref(jpeg_id) + ref(webp_id) + ref(bad_id)),
              "<img src=\"images/img-" + std::to_string(jpeg_id) + ".jpg\"/><img src=\"images/img-" +
                  std::to_string(webp_id) + ".png\"/><img src=\"images/img-" + std::to_string(bad_id) + ".webp\"/>");
    EXPECT_EQ(table.at(jpeg_id).bytes, jpeg);
    auto png = images::decode(table.at(webp_id).bytes);
    EXPECT_EQ(png.width, 30u);
    // The comparison is with what the stored WebP decodes to, not with the source pattern, so it
    // measures the conversion to PNG alone.
    EXPECT_EQ(png.pixels, images::decode(webp).pixels);  // lossless
    EXPECT_EQ(table.at(bad_id).mime, "image/webp");
}

TEST(Levels, TablesOfLevelsAndExtensions) {
    EXPECT_EQ(params_for_level("minor")->max_side, 2500u);
    EXPECT_EQ(params_for_level("minor")->quality, 90);
    EXPECT_EQ(params_for_level("balanced")->max_side, 2000u);
    EXPECT_EQ(params_for_level("balanced")->quality, 85);
    EXPECT_EQ(params_for_level("compact")->max_side, 1500u);
    EXPECT_EQ(params_for_level("compact")->quality, 70);
    // Names match whole and in exact case: a capital letter or a trailing space gives no
    // parameters, the same as "none".
    for (auto level : {"none", "", "Minor", "compact "}) EXPECT_FALSE(params_for_level(level)) << level;

    // The non-standard image/jpg is accepted beside image/jpeg. Types outside the table, an empty
    // type and one in another letter case fall back to "bin".
    const std::pair<const char*, const char*> exts[] = {
        {"image/png", "png"},   {"image/jpeg", "jpg"},    {"image/jpg", "jpg"}, {"image/gif", "gif"},
        {"image/webp", "webp"}, {"image/svg+xml", "svg"}, {"image/PNG", "bin"}, {"", "bin"},
        {"image/tiff", "bin"},
    };
    for (const auto& [mime, ext] : exts) EXPECT_EQ(ext_for_mime(mime), ext) << mime;
}

// What identify would say of the result: format, size, channels, depth.
std::string describe(const images::EncodedImage& image) {
    // Size, channels and depth are measured by decoding the result, while the type is what the
    // result says of itself. Two bytes per sample read as depth 16.
    auto p = images::decode(image.bytes);
    return image.mime + " " + std::to_string(p.width) + "x" + std::to_string(p.height) + " " +
           std::to_string(p.channels) + " " + std::to_string(p.bytes_per_sample * 8);
}

// A PNG whose header claims 30000 × 30000 RGBA pixels (3.6 GB decoded).
Bytes huge_png_header() {
    Bytes bytes = png(1, 1, 4);
    const std::uint32_t side = 30000;
    // Width sits at offset 16 and height at 20, both big-endian, so i picks the field and b the
    // byte. 30000 is 0x7530 and is written as 00 00 75 30.
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) bytes[16 + 4 * i + b] = static_cast<std::uint8_t>(side >> (24 - 8 * b));
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12. Without
    // a fresh one the header could be refused as corrupt, and the claimed size would never be what
    // is tested.
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));
    for (int b = 0; b < 4; ++b) bytes[29 + b] = static_cast<std::uint8_t>(crc >> (24 - 8 * b));
    return bytes;
}

TEST(CompressImage, AlphaStaysPngWithItsDepthAndTheRestBecomesJpeg) {
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0,   0, '!', 0xf9, 4,
                       1,   0,   0,   0,   0,   ',', 0, 0, 0, 0, 1,    0, 1, 0,    0,    2,    2, 'D', 1, 0,   ';'};
    struct Case {
        const char* what;
        Bytes bytes;
        std::string mime;
        std::string result;
    };
    // The limit is 150 for the longer side and the ratio is kept: 300x150 becomes 150x75, and
    // 20x300 becomes 10x150. Pictures already inside the limit are not enlarged. Grey without
    // alpha comes back with three channels because it goes through JPEG.
    const Case cases[] = {
        {"opaque PNG, shrunk", png(300, 150, 3), "image/png", "image/jpeg 150x75 3 8"},
        {"alpha PNG, inside", png(100, 80, 4), "image/png", "image/png 100x80 4 8"},
        {"16-bit alpha PNG, shrunk", png(200, 100, 4, 2), "image/png", "image/png 150x75 4 16"},
        {"grey + alpha PNG", png(20, 300, 2), "image/png", "image/png 10x150 2 8"},
        {"grey PNG", png(20, 20, 1), "image/png", "image/jpeg 20x20 3 8"},
        {"GIF", gif, "image/gif", "image/png 1x1 4 8"},
        {"alpha WebP", images::testing::encode_webp(images::testing::pattern(30, 20, 4, 1)), "image/webp",
         "image/png 30x20 4 8"},
        {"small JPEG", *images::encode_jpeg(images::testing::pattern(30, 20, 3, 1), 95), "image/jpeg",
         "image/jpeg 30x20 3 8"},
    };
    for (const auto& c : cases) {
        auto out = compress_image(c.bytes, c.mime, 150, 70);
        EXPECT_EQ(describe(out), c.result) << c.what;
    }
    // A JPEG is always re-encoded at the level's quality.
    Bytes fine = *images::encode_jpeg(images::testing::noise(64, 64, 3), 98);
    // At 64x64 the picture is inside the limit and is not shrunk, so the smaller size has to come
    // from the quality falling from 98 to 40.
    EXPECT_LT(compress_image(fine, "image/jpeg", 150, 40).bytes.size(), fine.size());
}

TEST(CompressImage, KeepsWhatItCannotOrMayNotDecode) {
    Bytes svg = {'<', 's', 'v', 'g', '/', '>'};
    Bytes png_bytes = png(300, 150, 3);
    // The second pair would decode well and is wider than the limit, so it shows that the type is
    // checked before the bytes. The last has a valid header, and its claimed size alone keeps it
    // from being decoded.
    const std::pair<Bytes, std::string> kept[] = {
        {svg, "image/svg+xml"},
        {png_bytes, "image/svg+xml"},  // SVG by its type, whatever the bytes
        {Bytes{1, 2, 3, 4}, "image/png"},
        {huge_png_header(), "image/png"},
    };
    for (const auto& [bytes, mime] : kept) {
        auto out = compress_image(bytes, mime, 150, 70);
        EXPECT_EQ(out.bytes, bytes);
        EXPECT_EQ(out.mime, mime);
    }
}

}  // namespace
}  // namespace tlw::epub
