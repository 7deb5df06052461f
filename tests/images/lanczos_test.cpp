// Lanczos scaling against the filter written out plainly: every output sample is the double-
// precision sum over the whole picture of the two normalised one-dimensional weights, with colour
// weighted by alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "images/codec.hpp"
#include "images/support.hpp"

namespace tlw::images {
namespace {

using testing::pattern;

// Lanczos window of radius 3: sinc(x) times the stretched sinc(x / 3), cut to zero from |x| = 3
// outwards. The t == 0 branch supplies the limit 1, because sin(0) / 0 would give NaN and spoil
// every sum it enters.
double lanczos3(double x) {
    auto sinc = [](double t) { return t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t); };
    return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The normalised weight of source position j for output position i along one axis.
std::vector<std::vector<double>> weights(std::uint32_t in, std::uint32_t out) {
    // Shrinking widens the kernel by the scale so that it covers all source pixels merged into one
    // output pixel; enlarging keeps it at its natural width. For 37 to 11, scale is about 3.36 and
    // the kernel reaches about 10 source pixels each way; for 9 to 20, scale is 0.45 but fs stays
    // 1, so it reaches 3.
    double scale = double(in) / out, fs = std::max(1.0, scale);
    std::vector<std::vector<double>> w(out, std::vector<double>(in));
    for (std::uint32_t i = 0; i < out; ++i) {
        // Positions are pixel centres, hence the halves on both sides. For 40 to 13, output 0 is
        // centred at 0.5 * 3.077 = 1.54 in source coordinates.
        double center = (i + 0.5) * scale, sum = 0;
        for (std::uint32_t j = 0; j < in; ++j) sum += w[i][j] = lanczos3((j + 0.5 - center) / fs);
        // Near a border part of the kernel falls outside the picture and is simply missing.
        // Dividing by the sum of what remains makes each row add up to 1, so a plain area keeps
        // its value right to the edge.
        for (auto& v : w[i]) v /= sum;
    }
    return w;
}

double sample(const Picture& p, std::uint32_t x, std::uint32_t y, int c) {
    // The index counts samples, not bytes, so the 16-bit branch must cast the buffer before
    // indexing it.
    std::size_t at = (std::size_t(y) * p.width + x) * p.channels + c;
    if (p.bytes_per_sample == 2) return reinterpret_cast<const std::uint16_t*>(p.pixels.data())[at];
    return p.pixels[at];
}

Picture slow_lanczos3(const Picture& p, std::uint32_t width, std::uint32_t height) {
    // The filter is separable, so one weight table per axis is enough; the weight of a source
    // pixel is the product of its two entries.
    auto wx = weights(p.width, width), wy = weights(p.height, height);
    Picture out;
    out.width = width;
    out.height = height;
    out.channels = p.channels;
    out.bytes_per_sample = p.bytes_per_sample;
    out.pixels.resize(out.row_size() * height);
    double max = p.bytes_per_sample == 2 ? 65535.0 : 255.0;
    // When there is alpha it is the last channel, and colours counts the channels before it.
    int colours = p.has_alpha() ? p.channels - 1 : p.channels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // With alpha, the last slot gathers the summed w * a, which serves both as the scaled
            // alpha and as the divisor for the colours.
            std::vector<double> sum(p.channels, 0.0);
            for (std::uint32_t j = 0; j < p.height; ++j)
                for (std::uint32_t i = 0; i < p.width; ++i) {
                    double w = wx[x][i] * wy[y][j];
                    double a = p.has_alpha() ? sample(p, i, j, p.channels - 1) : 1.0;
                    for (int c = 0; c < colours; ++c) sum[c] += w * a * sample(p, i, j, c);
                    if (p.has_alpha()) sum[p.channels - 1] += w * a;
                }
            // Undoes the alpha weighting. Negative kernel lobes can push the alpha sum below zero,
            // and a fully transparent area makes it zero, so in both cases the colour is set to 0
            // instead of being divided.
            if (p.has_alpha())
                for (int c = 0; c < colours; ++c) sum[c] = sum[p.channels - 1] > 0 ? sum[c] / sum[p.channels - 1] : 0;
            for (int c = 0; c < p.channels; ++c) {
                // The negative lobes also overshoot at sharp edges. Clamping comes before the cast
                // because converting an out-of-range double to an unsigned integer is undefined.
                double v = std::round(std::clamp(sum[c], 0.0, max));
                std::size_t at = (std::size_t(y) * width + x) * p.channels + c;
                if (p.bytes_per_sample == 2)
                    reinterpret_cast<std::uint16_t*>(out.pixels.data())[at] = static_cast<std::uint16_t>(v);
                else
                    out.pixels[at] = static_cast<std::uint8_t>(v);
            }
        }
    return out;
}

TEST(Lanczos3, MatchesTheFilterWrittenOutPlainly) {
    struct Case {
        std::uint32_t w, h;
        int channels, depth;
        std::uint32_t to_w, to_h;
    };
    // Shrinking (the export's use) and enlarging; grey, RGB, RGBA; 8 and 16 bits.
    const Case cases[] = {
        {37, 23, 3, 1, 11, 7}, {40, 30, 1, 1, 13, 10}, {29, 31, 4, 1, 9, 10},
        {24, 18, 4, 2, 7, 5},  {9, 6, 3, 1, 20, 13},   {16, 12, 2, 2, 5, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " ch " << c.channels << " depth " << c.depth);
        Picture p = pattern(c.w, c.h, c.channels, c.depth);
        Picture fast = resize_lanczos3(p, c.to_w, c.to_h);
        Picture slow = slow_lanczos3(p, c.to_w, c.to_h);
        // These are fatal checks because the loop below indexes both pictures by the requested
        // size and channel count.
        ASSERT_EQ(fast.width, c.to_w);
        ASSERT_EQ(fast.height, c.to_h);
        ASSERT_EQ(fast.channels, c.channels);
        ASSERT_EQ(fast.bytes_per_sample, c.depth);
        double worst = 0;
        for (std::uint32_t y = 0; y < c.to_h; ++y)
            for (std::uint32_t x = 0; x < c.to_w; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                    worst = std::max(worst, std::abs(sample(fast, x, y, ch) - sample(slow, x, y, ch)));
        // Single-precision sums against double ones: a step of rounding at 8 bits, a little more at 16.
        EXPECT_LE(worst, c.depth == 2 ? 4.0 : 1.0);
    }
}

TEST(Lanczos3, TransparentPixelsLendNoColour) {
    // Left half opaque red, right half fully transparent green: the scaled picture shows no green.
    Picture p;
    p.width = 40;
    p.height = 4;
    p.channels = 4;
    p.pixels.resize(p.row_size() * p.height);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 40; ++x) {
            std::uint8_t* px = &p.pixels[(y * 40 + x) * 4];
            bool left = x < 20;
            px[0] = left ? 255 : 0, px[1] = left ? 0 : 255, px[2] = 0, px[3] = left ? 255 : 0;
        }
    // Four source columns go into one here, so the kernel reaches 12 columns each way and output
    // columns 2 to 7 draw on both halves. Without weighting by alpha, green would leak into them.
    Picture out = resize_lanczos3(p, 10, 2);
    for (std::uint32_t x = 0; x < 10; ++x) {
        const std::uint8_t* px = &out.pixels[x * 4];
        // Pixels with zero alpha are skipped, as their colour is invisible and may be anything.
        if (px[3] > 0) {
            EXPECT_EQ(px[1], 0) << "column " << x;
        }
    }
}

}  // namespace
}  // namespace tlw::images
