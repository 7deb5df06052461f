// The picture codecs: orientation, EXIF in its three containers, decoding layouts and limits,
// encoding round trips, scaling sizes, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "images/codec.hpp"
#include "support.hpp"

namespace tlw::images {
namespace {

using testing::Bytes;

Picture grey(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> values) {
    Picture p;
    p.width = w, p.height = h, p.channels = 1, p.bytes_per_sample = 1;
    p.pixels.assign(values.begin(), values.end());
    return p;
}

TEST(Orientation, EachExifValueOnASmallPicture) {
    // a b c
    // d e f
    const Picture src = grey(3, 2, {'a', 'b', 'c', 'd', 'e', 'f'});
    struct Row {
        int orientation;
        std::uint32_t width, height;
        std::string expected;
    } rows[] = {
        {1, 3, 2, "abcdef"}, {2, 3, 2, "cbafed"}, {3, 3, 2, "fedcba"}, {4, 3, 2, "defabc"},
        {5, 2, 3, "adbecf"}, {6, 2, 3, "daebfc"}, {7, 2, 3, "fcebda"}, {8, 2, 3, "cfbead"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.orientation);
        Picture out = apply_orientation(src, row.orientation);
        EXPECT_EQ(out.width, row.width);
        EXPECT_EQ(out.height, row.height);
        EXPECT_EQ(std::string(out.pixels.begin(), out.pixels.end()), row.expected);
    }
}

// Independent oracle: quarter turns and mirrors done pixel by pixel.
Picture naive_turn(const Picture& p) {
    Picture out = p;
    out.width = p.height, out.height = p.width;
    const std::size_t ps = p.pixel_size();
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            std::uint32_t dx = p.height - 1 - y, dy = x;
            std::memcpy(&out.pixels[(std::size_t(dy) * out.width + dx) * ps],
                        &p.pixels[(std::size_t(y) * p.width + x) * ps], ps);
        }
    }
    return out;
}

Picture naive_mirror(const Picture& p) {
    Picture out = p;
    const std::size_t ps = p.pixel_size();
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            std::memcpy(&out.pixels[(std::size_t(y) * p.width + (p.width - 1 - x)) * ps],
                        &p.pixels[(std::size_t(y) * p.width + x) * ps], ps);
        }
    }
    return out;
}

Picture naive_orient(Picture p, int o) {
    int turns = (o == 3 || o == 4) ? 2 : (o == 5 || o == 6) ? 1 : (o == 7 || o == 8) ? 3 : 0;
    for (int i = 0; i < turns; ++i) {
        p = naive_turn(p);
    }
    return (o == 2 || o == 4 || o == 5 || o == 7) ? naive_mirror(p) : p;
}

TEST(Orientation, LargePicturesOfEveryLayoutMatchTheOracle) {
    // Sizes that are not multiples of the tile, in every pixel size the decoders produce.
    for (auto [channels, bps] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 1}, {3, 2}, {4, 2}, {2, 2}}) {
        Picture src = testing::pattern(131, 70, channels, bps);
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(::testing::Message() << channels << "x" << bps << " orientation " << o);
            Picture got = apply_orientation(src, o);
            Picture want = naive_orient(src, o);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            EXPECT_TRUE(got.pixels == want.pixels);
        }
    }
}

TEST(Orientation, JpegTurnedWhileDecodingMatchesTurningAfterwards) {
    // Sizes that leave a partial 16-row band and a partial tile, grey and colour.
    for (int channels : {1, 3}) {
        Picture src = testing::noise(203, 77, channels, 11);
        const Bytes jpeg = *encode_jpeg(src, 90);
        const Picture plain = decode(jpeg);
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(::testing::Message() << channels << " channels, orientation " << o);
            Picture fused = decode_upright(jpeg, o);
            Picture after = apply_orientation(plain, o);
            ASSERT_EQ(fused.width, after.width);
            ASSERT_EQ(fused.height, after.height);
            EXPECT_TRUE(fused.pixels == after.pixels);
        }
    }
    // Other formats are turned after decoding.
    Picture rgba = testing::pattern(9, 4, 4, 1);
    EXPECT_TRUE(decode_upright(*encode_png(rgba), 6).pixels == apply_orientation(rgba, 6).pixels);
}

TEST(Exif, OrientationInEachContainerAndByteOrder) {
    Bytes jpeg = *encode_jpeg(testing::pattern(16, 8, 3, 1), 90);
    Bytes png = *encode_png(testing::pattern(16, 8, 3, 1));
    Bytes webp = testing::encode_webp(testing::pattern(16, 8, 3, 1));
    for (bool big_endian : {false, true}) {
        for (int value : {1, 3, 6, 8}) {
            SCOPED_TRACE(::testing::Message() << (big_endian ? "MM " : "II ") << value);
            Bytes tiff = testing::tiff_with_orientation(value, big_endian);
            EXPECT_EQ(read_orientation(testing::jpeg_with_exif(jpeg, tiff), Format::Jpeg), value);
            EXPECT_EQ(read_orientation(testing::png_with_exif(png, tiff), Format::Png), value);
            EXPECT_EQ(read_orientation(testing::webp_with_exif(webp, tiff), Format::Webp), value);
        }
    }
    EXPECT_EQ(read_orientation(jpeg, Format::Jpeg), std::nullopt);
    EXPECT_EQ(read_orientation(png, Format::Png), std::nullopt);
    EXPECT_EQ(read_orientation(webp, Format::Webp), std::nullopt);
}

TEST(Exif, MalformedBlocksGiveNoOrientation) {
    Bytes good = testing::tiff_with_orientation(6, false);
    ASSERT_EQ(orientation_from_tiff(good), 6);
    EXPECT_EQ(orientation_from_tiff(testing::tiff_with_orientation(0, false)), std::nullopt);
    EXPECT_EQ(orientation_from_tiff(testing::tiff_with_orientation(9, true)), std::nullopt);
    for (std::size_t n = 0; n < good.size() - 4; ++n) {  // every truncation before the value
        SCOPED_TRACE(n);
        EXPECT_EQ(orientation_from_tiff(Bytes(good.begin(), good.begin() + n)), std::nullopt);
    }
    Bytes far_ifd = good;
    far_ifd[4] = 0xF0, far_ifd[5] = 0xFF, far_ifd[6] = 0xFF, far_ifd[7] = 0xFF;
    EXPECT_EQ(orientation_from_tiff(far_ifd), std::nullopt);
    Bytes many_entries = good;
    many_entries[8] = 0xFF, many_entries[9] = 0xFF;     // count beyond the block
    EXPECT_EQ(orientation_from_tiff(many_entries), 6);  // found before running off the end

    Bytes jpeg = testing::jpeg_with_exif(*encode_jpeg(testing::pattern(8, 8, 3, 1), 90), good);
    Bytes bad_length = jpeg;
    bad_length[20] = 0xFF, bad_length[21] = 0xFF;  // APP1 length past the end
    EXPECT_EQ(read_orientation(bad_length, Format::Jpeg), std::nullopt);
}

TEST(Detect, LeadingBytes) {
    struct Row {
        Bytes bytes;
        std::optional<Format> format;
    } rows[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, Format::Jpeg},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Format::Png},
        {{'G', 'I', 'F', '8', '9', 'a'}, Format::Gif},
        {{'G', 'I', 'F', '8', '7', 'a'}, Format::Gif},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, Format::Webp},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, std::nullopt},
        {{'<', 's', 'v', 'g'}, std::nullopt},
        {{0xFF, 0xD8}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(detect_format(row.bytes), row.format);
    }
}

TEST(Codec, PngKeepsEveryLayoutLosslessly) {
    for (auto [channels, bps] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}}) {
        SCOPED_TRACE(::testing::Message() << channels << " channels, " << bps << " bytes");
        Picture src = testing::pattern(37, 23, channels, bps);
        auto png = encode_png(src);
        ASSERT_TRUE(png);
        Picture back = decode(*png);
        EXPECT_EQ(back.width, 37u);
        EXPECT_EQ(back.height, 23u);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.bytes_per_sample, bps);
        EXPECT_TRUE(back.pixels == src.pixels);
    }
}

TEST(Codec, JpegAndWebpLayouts) {
    Picture rgb = testing::pattern(40, 30, 3, 1);
    Picture back = decode(*encode_jpeg(rgb, 95));
    EXPECT_EQ(back.channels, 3);
    EXPECT_EQ(back.width, 40u);

    // Alpha and 16-bit samples are dropped and scaled for JPEG.
    Picture rgba16 = testing::pattern(40, 30, 4, 2);
    back = decode(*encode_jpeg(rgba16, 75));
    EXPECT_EQ(back.channels, 3);
    EXPECT_EQ(back.bytes_per_sample, 1);

    EXPECT_EQ(decode(testing::encode_webp(testing::pattern(9, 5, 4, 1))).channels, 4);
    Picture webp_rgb = decode(testing::encode_webp(rgb));
    EXPECT_EQ(webp_rgb.channels, 3);
    EXPECT_TRUE(webp_rgb.pixels == rgb.pixels);  // lossless
}

TEST(Codec, AnimatedWebpGivesItsFirstFrame) {
    Picture first = testing::pattern(12, 7, 4, 1);
    for (std::size_t i = 3; i < first.pixels.size(); i += 4) {
        first.pixels[i] = 255;  // opaque, so the colours survive exactly
    }
    Bytes animation = testing::encode_webp_animation(first);
    Picture p = decode(animation);
    ASSERT_EQ(p.channels, 4);
    ASSERT_EQ(p.width, 12u);
    EXPECT_TRUE(p.pixels == first.pixels);

    // A canvas claimed to be 16384 x 16384 is refused before the animation decoder makes it.
    ASSERT_TRUE(std::equal(animation.begin() + 12, animation.begin() + 16, "VP8X"));
    const std::uint8_t canvas[6] = {0xFF, 0x3F, 0, 0xFF, 0x3F, 0};  // width - 1 and height - 1, 24 bits each
    std::copy(canvas, canvas + 6, animation.begin() + 24);
    try {
        decode(animation);
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "image needs more than 536870912 bytes of pixel memory");
    }
}

TEST(Codec, GifDecodesToRgba) {
    // A 2×1 GIF: a red and a transparent pixel.
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a',  2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0,    0,    0x21, 0xF9, 4,
                       1,   0,   0,   1,   0,   0x2C, 0, 0, 0, 0, 2,    0, 1, 0,    0, 2, 2, 0x44, 0x0A, 0,    0x3B};
    Picture p = decode(gif);
    ASSERT_EQ(p.channels, 4);
    ASSERT_EQ(p.width, 2u);
    EXPECT_EQ((std::vector<int>{p.pixels[0], p.pixels[1], p.pixels[2], p.pixels[3]}),
              (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(p.pixels[7], 0);
}

TEST(Codec, PngTransparencyChunkGivesAlpha) {
    // An RGB file with a tRNS colour key equal to its first pixel decodes as RGBA with that pixel
    // transparent and the others opaque.
    Picture rgb = testing::pattern(6, 4, 3, 1);
    Bytes png = *encode_png(rgb);
    const std::uint8_t r = rgb.pixels[0], g = rgb.pixels[1], b = rgb.pixels[2];
    Bytes trns = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, r, 0, g, 0, b, 0, 0, 0, 0};  // stb skips the CRC
    png.insert(png.begin() + 33, trns.begin(), trns.end());
    Picture back = decode(png);
    ASSERT_EQ(back.channels, 4);
    EXPECT_EQ(back.pixels[3], 0);
    EXPECT_EQ(back.pixels[7], 255);
}

TEST(Decode, MemoryLimitIsCheckedFromTheHeader) {
    // A PNG header claiming 30000 × 30000 RGBA (3.6 GB) with no pixel data behind it.
    Bytes png = *encode_png(testing::pattern(4, 4, 4, 1));
    png[16] = 0, png[17] = 0, png[18] = 0x75, png[19] = 0x30;  // width 30000
    png[20] = 0, png[21] = 0, png[22] = 0x75, png[23] = 0x30;  // height 30000
    try {
        decode(png);
        FAIL() << "decoded";
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "image needs more than 536870912 bytes of pixel memory");
    }
    // The same limit applies to a smaller picture with a smaller allowance.
    Bytes small = *encode_png(testing::pattern(100, 100, 3, 1));
    EXPECT_THROW(decode(small, 29'999), DecodeError);
    EXPECT_NO_THROW(decode(small, 30'000));
}

TEST(Decode, BuffersBesideThePixelsCountAgainstTheLimit) {
    // Each picture's pixels take exactly the limit it is decoded with, so only what the decode and
    // the turn hold beside them decides; a quarter of the limit is allowed for that.
    // Tall enough that the few rows a decoder keeps, and the band a turn moves, are small beside it.
    Picture rgba = testing::pattern(64, 64, 4, 1);
    Picture rgb = testing::pattern(64, 960, 3, 1);
    const std::uint64_t rgb_size = 64 * 960 * 3;
    const Bytes gif = {'G', 'I', 'F', '8', '9', 'a',  2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0,    0,    0x21, 0xF9, 4,
                       1,   0,   0,   1,   0,   0x2C, 0, 0, 0, 0, 2,    0, 1, 0,    0, 2, 2, 0x44, 0x0A, 0,    0x3B};
    const Bytes png = *encode_png(rgb);
    struct Case {
        const char* what;
        Bytes bytes;
        int orientation;
        std::uint64_t limit;
        bool refused;
    } cases[] = {
        // libwebp decodes a lossless frame whole into 32-bit pixels before it writes the canvas.
        {"animated lossless WebP", testing::encode_webp_animation(rgba), 1, 64 * 64 * 4, true},
        {"the same with room for its decoder", testing::encode_webp_animation(rgba), 1, 64 * 64 * 4 * 3, false},
        // A progressive JPEG keeps two bytes a sample of coefficients until its last scan.
        {"progressive JPEG", testing::encode_progressive_jpeg(rgb), 1, rgb_size, true},
        {"baseline JPEG turned while it is read", *encode_jpeg(rgb, 90), 6, rgb_size, false},
        // stb_image keeps a background canvas and a history beside the GIF's own.
        {"GIF", gif, 1, 2 * 4, true},
        {"the same with room for them", gif, 1, 2 * 4 * 2, false},
        // A PNG is turned band by band as it is read; no second copy is made.
        {"PNG turned while it is read", png, 6, rgb_size, false},
        {"PNG upright", png, 1, rgb_size, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            Picture p = decode_upright(c.bytes, c.orientation, c.limit);
            EXPECT_FALSE(c.refused) << "decoded";
            EXPECT_EQ(p.pixels.size(), p.row_size() * p.height);
        } catch (const DecodeError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.what(), "image needs more than " + std::to_string(c.limit) + " bytes of pixel memory");
        }
    }
}

TEST(Decode, DamagedFilesAreRefusedWithoutCrashing) {
    Bytes sources[] = {
        *encode_jpeg(testing::noise(64, 48, 3), 90),
        *encode_png(testing::noise(64, 48, 4)),
        testing::encode_webp(testing::noise(64, 48, 3)),
    };
    for (const Bytes& good : sources) {
        for (std::size_t n = 0; n < good.size(); n += 1 + good.size() / 97) {
            Bytes cut(good.begin(), good.begin() + n);
            try {
                decode(cut);
            } catch (const DecodeError&) {
            }
        }
        std::uint32_t state = 7;
        for (int round = 0; round < 200; ++round) {
            Bytes bad = good;
            for (int k = 0; k < 4; ++k) {
                state = state * 1103515245 + 12345;
                bad[16 + state % (bad.size() - 16)] ^= static_cast<std::uint8_t>(state >> 16);
            }
            try {
                Picture p = decode(bad);
                EXPECT_EQ(p.pixels.size(), p.row_size() * p.height);
            } catch (const DecodeError&) {
            }
        }
    }
    EXPECT_THROW(decode(Bytes{'<', 's', 'v', 'g', '>'}), DecodeError);
}

TEST(Scale, FitInsideTheBox) {
    struct Row {
        std::uint32_t w, h, out_w, out_h;
    } rows[] = {
        {4000, 3000, 1000, 750}, {2000, 1000, 1000, 500},  {4000, 6000, 667, 1000}, {1001, 1, 1000, 1},
        {1, 5000, 1, 1000},      {3000, 3000, 1000, 1000}, {1500, 999, 1000, 666},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h);
        auto [w, h] = fit_inside(r.w, r.h, 1000);
        EXPECT_EQ(w, r.out_w);
        EXPECT_EQ(h, r.out_h);
    }
}

TEST(Scale, KeepsLayoutAndAverages) {
    Picture flat;
    flat.width = 40, flat.height = 20, flat.channels = 4, flat.bytes_per_sample = 2;
    flat.pixels.resize(flat.row_size() * flat.height);
    auto* s = reinterpret_cast<std::uint16_t*>(flat.pixels.data());
    for (std::size_t i = 0; i < flat.pixels.size() / 2; ++i) {
        s[i] = (i % 4 == 3) ? 65535 : 40000;
    }
    Picture small = resize(flat, 10, 5);
    ASSERT_EQ(small.channels, 4);
    ASSERT_EQ(small.bytes_per_sample, 2);
    auto* o = reinterpret_cast<const std::uint16_t*>(small.pixels.data());
    for (std::size_t i = 0; i < small.pixels.size() / 2; ++i) {
        EXPECT_NEAR(o[i], (i % 4 == 3) ? 65535 : 40000, 2);
    }
}

TEST(Scale, OpaqueEightBitMatchesStbResize) {
    // The fixed-point filter of opaque 8-bit pictures against stb_image_resize's triangle filter.
    struct Row {
        std::uint32_t w, h, out_w, out_h;
        int channels;
    } rows[] = {{600, 400, 100, 67, 3}, {1000, 1003, 333, 334, 1}, {97, 61, 40, 25, 3}, {50, 40, 1, 1, 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h << " -> " << r.out_w << "x" << r.out_h);
        Picture src = testing::noise(r.w, r.h, r.channels, 5);
        Picture ours = resize(src, r.out_w, r.out_h);
        std::vector<std::uint8_t> theirs(static_cast<std::size_t>(r.out_w) * r.out_h * r.channels);
        ASSERT_TRUE(testing::stb_triangle_resize(src, r.out_w, r.out_h, theirs.data()));
        ASSERT_EQ(ours.pixels.size(), theirs.size());
        int worst = 0;
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            worst = std::max(worst, std::abs(int(ours.pixels[i]) - int(theirs[i])));
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace tlw::images
