// The upload on a real project database: canonical forms, de-duplication, previews and the
// upload's log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "db/images.hpp"
#include "images/images.hpp"
#include "log/log.hpp"
#include "support.hpp"

namespace tlw::images {
namespace {

using testing::Bytes;

// Gives each test its own folder, database and log file, so row counts and log lines start from
// nothing. Tests upload through conn, then look at the stored row with row() and at the log with
// log_messages().
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        conn = testing::open_project(dir.file("p.tlw"));
        log::Settings settings;
        settings.file = dir.path() / "log.txt";
        // Lines go to the file alone, where log_messages() can read them back.
        settings.to_stdout = false;
        log::install(settings);
    }
    // Runs even when a test stops at a fatal assertion, so the logger does not stay installed for
    // the next test.
    void TearDown() override { log::uninstall(); }

    std::vector<std::string> log_messages() {
        std::ifstream in(dir.path() / "log.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    // The optional members keep a NULL column apart from an empty value, a difference the preview
    // tests depend on.
    struct Row {
        Bytes data;
        std::string mime;
        std::int64_t byte_size;
        std::string hash;
        std::optional<Bytes> preview;
        std::optional<std::string> preview_mime;
    };
    Row row(std::int64_t id) {
        db::Statement st(
            conn, "SELECT data, mime, byte_size, hash, preview_data, preview_mime FROM image_blobs WHERE id = ?1");
        st.bind(1, id);
        st.step_one();
        // Row is filled by position, so the order of the SELECT columns, the indexes here and the
        // members of Row must change together.
        return Row{st.blob(0), st.text(1), st.int64(2), st.text(3), st.opt_blob(4), st.opt_text(5)};
    }
    std::int64_t count() { return db::query_int64(conn, "SELECT COUNT(*) FROM image_blobs"); }

    // Declared before conn, so it is destroyed after it: the database connection closes while the
    // folder still exists.
    testing::TempDir dir;
    db::Connection conn;
};

// A picture whose quadrants have four plain colours, so turns survive JPEG compression.
Picture quadrants(std::uint32_t w, std::uint32_t h, int channels) {
    Picture p;
    p.width = w, p.height = h, p.channels = channels;
    p.pixels.resize(p.row_size() * h);
    // Order is top left, top right, bottom left, bottom right: red, green, half-transparent blue,
    // fully transparent yellow. With three channels the alpha column is not used.
    const std::uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {255, 255, 0, 0}};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The lower half adds 2 and the right half adds 1. In a 64 x 32 picture, x = 10, y =
            // 30 gives 2 + 0, the blue quadrant.
            int q = (y >= h / 2) * 2 + (x >= w / 2);
            for (int c = 0; c < channels; ++c) {
                p.pixels[(std::size_t(y) * w + x) * channels + c] =
                    colours[q][c == channels - 1 && channels == 4 ? 3 : c];
            }
        }
    }
    return p;
}

// Reads 8-bit samples and widens them to int, so that near() can subtract without wrapping.
std::vector<int> pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
    std::vector<int> out;
    for (int c = 0; c < p.channels; ++c) {
        out.push_back(p.pixels[(std::size_t(y) * p.width + x) * p.channels + c]);
    }
    return out;
}

// Allows 12 steps per channel for JPEG loss. b must have at least as many entries as a.
bool near(const std::vector<int>& a, const std::vector<int>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i] - b[i]) > 12) {
            return false;
        }
    }
    return true;
}

TEST_F(Store, SameBytesTwiceGiveOneRowAndTheFirstMime) {
    Bytes png = *encode_png(testing::pattern(20, 10, 3, 1));
    std::int64_t first = upload_image(conn, png, "image/png");
    // The same content under another mime type must find the first row and leave its mime type
    // alone.
    std::int64_t second = upload_image(conn, png, "application/x-other");
    EXPECT_EQ(first, second);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(row(first).mime, "image/png");
}

TEST_F(Store, UnturnedPicturesAreStoredByteForByte) {
    Bytes plain = *encode_jpeg(testing::pattern(30, 20, 3, 1), 90);
    // Orientation 1 means already upright, so even a file with an EXIF block must be kept whole,
    // block included.
    Bytes upright = testing::jpeg_with_exif(plain, testing::tiff_with_orientation(1, false));
    for (const Bytes* bytes : {&plain, &upright}) {
        std::int64_t id = upload_image(conn, *bytes, "application/octet-stream");
        Row r = row(id);
        EXPECT_TRUE(r.data == *bytes);
        EXPECT_EQ(r.mime, "application/octet-stream");
        EXPECT_EQ(r.byte_size, static_cast<std::int64_t>(bytes->size()));
        EXPECT_EQ(r.hash, sha256_hex(*bytes));
    }
}

TEST_F(Store, TurnedJpegIsReencodedUpright) {
    // Orientation 6 asks for a quarter turn clockwise on display, so the stored picture must
    // change from 64 x 32 to 32 x 64.
    Bytes jpeg =
        testing::jpeg_with_exif(*encode_jpeg(quadrants(64, 32, 3), 95), testing::tiff_with_orientation(6, true));
    std::int64_t id = upload_image(conn, jpeg, "image/jpeg");
    Row r = row(id);
    EXPECT_EQ(r.mime, "image/jpeg");
    EXPECT_EQ(r.hash, sha256_hex(r.data));
    EXPECT_EQ(r.byte_size, static_cast<std::int64_t>(r.data.size()));
    Picture p = decode(r.data);
    ASSERT_EQ(p.width, 32u);
    ASSERT_EQ(p.height, 64u);
    // The pixels are already turned, so a leftover orientation tag would make viewers turn them a
    // second time.
    EXPECT_EQ(read_orientation(r.data, Format::Jpeg), std::nullopt);
    // Turned a quarter clockwise: the bottom-left quadrant (blue) is now top left.
    EXPECT_TRUE(near(pixel(p, 4, 4), {0, 0, 255}));
    // Red moves from top left to top right, and green from top right to bottom right. The points
    // lie 4 pixels from the edges, well away from the quadrant borders where JPEG blurs the
    // colours.
    EXPECT_TRUE(near(pixel(p, 28, 4), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(p, 28, 60), {0, 255, 0}));
}

TEST_F(Store, TurnedPictureWithAlphaBecomesPng) {
    // Orientation 8 is a quarter turn anticlockwise, so 40 x 20 becomes 20 x 40.
    Bytes png = testing::png_with_exif(*encode_png(quadrants(40, 20, 4)), testing::tiff_with_orientation(8, false));
    Row r = row(upload_image(conn, png, "image/png"));
    EXPECT_EQ(r.mime, "image/png");
    Picture p = decode(r.data);
    ASSERT_EQ(p.channels, 4);
    ASSERT_EQ(p.width, 20u);
    // A quarter anticlockwise: the top-right quadrant (green) is now top left; alpha kept exactly.
    EXPECT_EQ(pixel(p, 2, 2), (std::vector<int>{0, 255, 0, 255}));
    // Red goes from top left to bottom left, and yellow from bottom right to top right. PNG is
    // lossless, so the comparison is exact and even the colour beneath zero alpha must survive.
    EXPECT_EQ(pixel(p, 2, 38), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(p, 18, 2), (std::vector<int>{255, 255, 0, 0}));
}

TEST_F(Store, GifAndSvgAreNeverExamined) {
    // Orientation in a file sent as "image/gif" is not applied; SVG of any size is its own preview.
    Bytes turned_png =
        testing::png_with_exif(*encode_png(quadrants(40, 20, 3)), testing::tiff_with_orientation(6, false));
    // The bytes are a PNG that would need turning; the declared mime type alone keeps them
    // untouched.
    EXPECT_TRUE(row(upload_image(conn, turned_png, "image/gif")).data == turned_png);
    Bytes svg(200'000, ' ');
    std::string head = "<svg xmlns='http://www.w3.org/2000/svg'/>";
    std::copy(head.begin(), head.end(), svg.begin());
    Row r = row(upload_image(conn, svg, "image/svg+xml"));
    EXPECT_TRUE(r.data == svg);
    EXPECT_TRUE(r.preview == svg);
    EXPECT_EQ(r.preview_mime, "image/svg+xml");
}

TEST_F(Store, PreviewRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string mime;
        // True when the upload itself must serve as its preview; width, height and preview_mime
        // are then not looked at.
        bool own_preview;
        std::uint32_t width, height;
        const char* preview_mime;
    };
    // Noise hardly compresses, which makes these files large, while a single grey value over 3000
    // x 3000 pixels packs into very little. The assertions below confirm the sizes, since the
    // cases would otherwise exercise a different rule than their names say.
    Bytes big_opaque = *encode_jpeg(testing::noise(1200, 900, 3), 90);
    Bytes big_alpha = *encode_png(testing::noise(2000, 1000, 4));
    Bytes inside_box = *encode_png(testing::noise(800, 600, 3));
    Picture flat = testing::pattern(3000, 3000, 1, 1);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 90);
    Bytes small_but_wide = *encode_png(flat);
    ASSERT_GE(big_opaque.size(), kPreviewSizeThreshold);
    ASSERT_GE(inside_box.size(), kPreviewSizeThreshold);
    ASSERT_LT(small_but_wide.size(), kPreviewSizeThreshold);
    Case cases[] = {
        {"opaque, larger than the box", big_opaque, "image/jpeg", false, 1000, 750, "image/jpeg"},
        {"alpha, larger than the box", big_alpha, "image/png", false, 1000, 500, "image/png"},
        {"inside the box", inside_box, "image/png", true, 0, 0, nullptr},
        {"under the size threshold", small_but_wide, "image/png", true, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has different bytes, so de-duplication does not hand back the row of an
        // earlier case.
        Row r = row(upload_image(conn, c.bytes, c.mime));
        ASSERT_TRUE(r.preview);
        if (c.own_preview) {
            EXPECT_TRUE(*r.preview == c.bytes);
            EXPECT_EQ(r.preview_mime, c.mime);
            continue;
        }
        EXPECT_EQ(r.preview_mime, c.preview_mime);
        // The preview keeps the proportions: 1200 x 900 shrinks by 1000 / 1200 to 1000 x 750, and
        // 2000 x 1000 halves to 1000 x 500.
        Picture p = decode(*r.preview);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

TEST_F(Store, BytesThatAreNoPicture) {
    // Exactly the threshold size, which is enough for a preview to be attempted and for decoding
    // to fail. The upload must still succeed, with the original as preview and a warning in the
    // log.
    Bytes junk(kPreviewSizeThreshold, 0x5A);
    Row r = row(upload_image(conn, junk, "image/png"));
    EXPECT_TRUE(r.data == junk);
    EXPECT_TRUE(r.preview == junk);
    EXPECT_EQ(r.preview_mime, "image/png");
    auto lines = log_messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find(
                   "[WARN][tlw::images] [images] generate_preview: decode failed (image/png): "
                   "the image format could not be determined — storing original as preview") != std::string::npos;
    }));

    // An empty upload still gets a row. Its preview must be present but empty, not NULL, which is
    // why both halves are checked.
    Row empty = row(upload_image(conn, {}, "image/png"));
    EXPECT_EQ(empty.byte_size, 0);
    EXPECT_TRUE(empty.data.empty());
    EXPECT_EQ(empty.hash, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(empty.preview && empty.preview->empty());
}

TEST_F(Store, MissingPreviewIsFilledByTheNextUpload) {
    Bytes png = *encode_png(testing::noise(1500, 100, 3));
    // Inserts a row without a preview behind the upload's back. The hash must be the true one, or
    // the later upload would not recognise the picture.
    db::execute(conn, "INSERT INTO image_blobs (data, mime, byte_size, hash) VALUES (?1, 'image/png', ?2, ?3)",
                db::Blob{png}, static_cast<std::int64_t>(png.size()), sha256_hex(png));
    std::int64_t id = conn.last_insert_rowid();
    EXPECT_EQ(db::get_image_preview_or_original(conn, id)->data, png);  // no preview yet: the original

    // A failing preview update fails the upload and leaves the row as it was.
    conn.exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON image_blobs BEGIN SELECT RAISE(ABORT, 'no updates'); END;");
    // FAIL() returns from the test and does not throw, so the catch below cannot swallow it. The
    // trigger's message must reach the caller unchanged.
    try {
        upload_image(conn, png, "image/png");
        FAIL() << "uploaded";
    } catch (const db::DbError& e) {
        EXPECT_STREQ(e.what(), "no updates");
    }
    // The trigger blocks only updates, so the row can still be read while it is in place.
    EXPECT_FALSE(row(id).preview);
    conn.exec("DROP TRIGGER refuse;");

    // With the trigger gone, the same upload returns the existing id and fills in the preview,
    // which shows that the earlier failure did not block a retry.
    EXPECT_EQ(upload_image(conn, png, "image/png"), id);
    Row r = row(id);
    ASSERT_TRUE(r.preview);
    EXPECT_EQ(r.preview_mime, "image/jpeg");  // no alpha
    // The 1500 x 100 source exceeds the box in width alone, so it is scaled down to 1000 across.
    EXPECT_EQ(decode(*r.preview).width, 1000u);
    auto lines = log_messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find("[images] backfilled preview for existing id=" + std::to_string(id) + " (") != std::string::npos;
    }));
}

TEST_F(Store, LogLinesOfOneNewAndOneRepeatedUpload) {
    Bytes png = *encode_png(testing::pattern(10, 10, 3, 1));
    std::int64_t id = upload_image(conn, png, "image/png");
    upload_image(conn, png, "image/png");
    // The log shows only the first 12 hex digits of the hash.
    std::string h = sha256_hex(png).substr(0, 12);
    std::string n = std::to_string(png.size());
    // Three lines belong to the new upload and two to the repeated one, which reports a hit
    // without a line of timings. Durations vary from run to run, so they are matched as digits
    // only.
    std::vector<std::regex> expected = {
        std::regex(R"(.*\[INFO\]\[tlw::images\] \[images\] upload_image entered: 0\.0MB \(image/png\))"),
        std::regex(R"(.*\[images\] upload id-pending: orig=0\.0MB \(image/png\) -> canonical=0\.0MB \(image/png\) )"
                   R"(preview=0\.0MB \(image/png\) \| normalize=\d+ms preview_gen=\d+ms total=\d+ms)"),
        std::regex(".*\\[images\\] upload NEW row -> id=" + std::to_string(id) + " hash=" + h + " bytes=" + n +
                   " mime=image/png"),
        std::regex(R"(.*\[images\] upload_image entered: 0\.0MB \(image/png\))"),
        std::regex(".*\\[images\\] upload DEDUP hit -> returning existing id=" + std::to_string(id) + " hash=" + h +
                   " bytes=" + n),
    };
    auto lines = log_messages();
    // Checks the exact number of lines, so an extra message fails too. It is fatal because the
    // loop indexes expected by line.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // regex_match must cover the whole line, so the leading .* takes up the prefix and nothing
        // may follow the expected text.
        EXPECT_TRUE(std::regex_match(lines[i], expected[i])) << lines[i];
    }
}

}  // namespace
}  // namespace tlw::images
