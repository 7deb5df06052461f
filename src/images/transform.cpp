// Turning, mirroring and scaling of decoded pictures. Orientation moves whole pixels without
// touching their samples: each source pixel goes to one destination position, walked in tiles so
// that the quarter turns of a large photo stay within the caches. Scaling is a triangle filter on
// the stored sample values (no gamma conversion): opaque 8-bit pictures (photos, the common and
// large case) go through the fixed-point filter below, vertical pass first so that its inner loop
// runs along whole rows; pictures with alpha or 16-bit samples through stb_image_resize, which
// weights by alpha.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include "images/codec.hpp"

namespace tlw::images {
namespace {

// Source rows and columns walked together. A quarter turn writes each source row down a column of
// the destination; taking many rows per column tile makes every destination row receive a long
// run (kTileRows pixels) at once, so each destination page is visited few times.
constexpr std::uint32_t kTileRows = 256;
constexpr std::uint32_t kTileColumns = 64;

// Where source pixel (x, y) lands: dx = ax*x + bx*y + cx, dy = ay*x + by*y + cy.
struct Mapping {
    std::int64_t ax, bx, cx, ay, by, cy;
};

Mapping mapping_for(int orientation, std::int64_t w, std::int64_t h) {
    switch (orientation) {
        case 2: return {-1, 0, w - 1, 0, 1, 0};
        case 3: return {-1, 0, w - 1, 0, -1, h - 1};
        case 4: return {1, 0, 0, 0, -1, h - 1};
        case 5: return {0, 1, 0, 1, 0, 0};
        case 6: return {0, -1, h - 1, 1, 0, 0};
        case 7: return {0, -1, h - 1, -1, 0, w - 1};
        case 8: return {0, 1, 0, -1, 0, w - 1};
        default: return {1, 0, 0, 0, 1, 0};
    }
}

template <std::size_t N>
struct Pixel {
    std::uint8_t b[N];
};

// Moves source rows [y0, y0 + rows) — held in `band`, row y0 first — to their places in `dst`.
template <std::size_t N>
void move_band(const std::uint8_t* band, std::uint32_t y0, std::uint32_t rows, std::uint32_t src_width, Picture& dst,
               const Mapping& m) {
    using P = Pixel<N>;
    const auto* in = reinterpret_cast<const P*>(band);
    auto* out = reinterpret_cast<P*>(dst.pixels.data());
    const std::int64_t dw = dst.width;
    const std::int64_t step = m.ax + m.ay * dw;  // destination advance per source x
    for (std::uint32_t ty = 0; ty < rows; ty += kTileRows) {
        const std::uint32_t y_end = std::min(rows, ty + kTileRows);
        for (std::uint32_t tx = 0; tx < src_width; tx += kTileColumns) {
            const std::uint32_t x_end = std::min(src_width, tx + kTileColumns);
            for (std::uint32_t r = ty; r < y_end; ++r) {
                const std::int64_t y = y0 + r;
                const P* s = in + static_cast<std::size_t>(r) * src_width + tx;
                std::int64_t dx = m.ax * tx + m.bx * y + m.cx;
                std::int64_t dy = m.ay * tx + m.by * y + m.cy;
                P* d = out + dy * dw + dx;
                for (std::uint32_t x = tx; x < x_end; ++x, ++s, d += step) {
                    *d = *s;
                }
            }
        }
    }
}

// The filter taps of one axis: for each output position, the first input index and its weights
// in Q14 (summing to exactly 1 << 14). Inputs beyond the edge repeat the edge sample.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::int16_t> weights;  // `stride` per output position (Q14 fits 16 bits)
    std::uint32_t stride = 0;
};

constexpr int kWeightBits = 14;

Taps triangle_taps(std::uint32_t in, std::uint32_t out) {
    const double scale = static_cast<double>(out) / in;
    const double support = scale < 1.0 ? 1.0 / scale : 1.0;  // the triangle's half-width in input pixels
    Taps t;
    t.stride = static_cast<std::uint32_t>(std::ceil(support)) * 2 + 1;
    t.first.resize(out);
    t.count.resize(out);
    t.weights.assign(static_cast<std::size_t>(out) * t.stride, 0);
    std::vector<double> w(t.stride);
    for (std::uint32_t o = 0; o < out; ++o) {
        const double centre = (o + 0.5) / scale - 0.5;
        const std::int64_t lo = static_cast<std::int64_t>(std::floor(centre - support)) + 1;
        const std::int64_t lo_clamped = std::clamp<std::int64_t>(lo, 0, in - 1);
        std::fill(w.begin(), w.end(), 0.0);
        std::uint32_t used = 1;
        double total = 0;
        for (std::int64_t i = lo; i < lo + static_cast<std::int64_t>(t.stride); ++i) {
            double weight = 1.0 - std::abs(i - centre) / support;
            if (weight <= 0) {
                continue;
            }
            auto k = static_cast<std::uint32_t>(std::clamp<std::int64_t>(i, 0, in - 1) - lo_clamped);
            if (k >= t.stride) {
                continue;
            }
            w[k] += weight;
            used = std::max(used, k + 1);
            total += weight;
        }
        t.first[o] = static_cast<std::uint32_t>(lo_clamped);
        t.count[o] = std::min<std::uint32_t>(used, in - t.first[o]);
        std::int16_t* q = &t.weights[static_cast<std::size_t>(o) * t.stride];
        std::int32_t sum = 0;
        std::uint32_t largest = 0;
        for (std::uint32_t k = 0; k < t.count[o]; ++k) {
            q[k] = static_cast<std::int16_t>(std::lround(w[k] / total * (1 << kWeightBits)));
            sum += q[k];
            if (q[k] > q[largest]) {
                largest = k;
            }
        }
        q[largest] = static_cast<std::int16_t>(q[largest] + (1 << kWeightBits) - sum);  // rounding left over
    }
    return t;
}

// acc += w * row: a 16 × 16 → 32-bit multiply, which the compiler turns into vector code.
void add_weighted_row(std::int32_t* __restrict acc, const std::uint8_t* __restrict row, std::int16_t w, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j) {
        acc[j] += static_cast<std::int32_t>(w) * static_cast<std::int16_t>(row[j]);
    }
}

// One output row of the horizontal pass: Q8 intermediates to 8-bit samples.
template <int C>
void narrow_row(const std::uint16_t* mid, const Taps& taps, std::uint32_t width, std::uint8_t* dst) {
    for (std::uint32_t ox = 0; ox < width; ++ox, dst += C) {
        const std::int16_t* w = &taps.weights[static_cast<std::size_t>(ox) * taps.stride];
        const std::uint16_t* m = mid + static_cast<std::size_t>(taps.first[ox]) * C;
        std::int32_t sum[C] = {};
        for (std::uint32_t k = 0; k < taps.count[ox]; ++k, m += C) {
            for (int c = 0; c < C; ++c) {
                sum[c] += w[k] * m[c];  // at most 65280 * 16384 in total: fits 31 bits
            }
        }
        for (int c = 0; c < C; ++c) {
            dst[c] = static_cast<std::uint8_t>(std::clamp((sum[c] + (1 << 21)) >> 22, 0, 255));
        }
    }
}

// Triangle scaling of an opaque 8-bit picture: rows are blended first (whole rows at a time, into
// 16-bit intermediates with 8 extra bits), then each blended row is narrowed.
Picture resize_opaque8(const Picture& p, std::uint32_t width, std::uint32_t height) {
    const int ch = p.channels;
    const std::size_t in_row = p.row_size();
    const Taps vertical = triangle_taps(p.height, height);
    const Taps horizontal = triangle_taps(p.width, width);
    Picture out;
    out.width = width;
    out.height = height;
    out.channels = ch;
    out.pixels.resize(out.row_size() * height);
    std::vector<std::int32_t> acc(in_row);
    std::vector<std::uint16_t> mid(in_row);
    for (std::uint32_t oy = 0; oy < height; ++oy) {
        std::fill(acc.begin(), acc.end(), 0);
        const std::int16_t* wv = &vertical.weights[static_cast<std::size_t>(oy) * vertical.stride];
        for (std::uint32_t k = 0; k < vertical.count[oy]; ++k) {
            add_weighted_row(acc.data(), p.pixels.data() + in_row * (vertical.first[oy] + k), wv[k], in_row);
        }
        for (std::size_t j = 0; j < in_row; ++j) {
            mid[j] = static_cast<std::uint16_t>(std::clamp((acc[j] + 32) >> 6, 0, 0xFFFF));
        }
        std::uint8_t* dst = out.pixels.data() + out.row_size() * oy;
        if (ch == 3) {
            narrow_row<3>(mid.data(), horizontal, width, dst);
        } else {
            narrow_row<1>(mid.data(), horizontal, width, dst);
        }
    }
    return out;
}

}  // namespace

Picture oriented_shape(std::uint32_t width, std::uint32_t height, int channels, int bytes_per_sample, int orientation) {
    const bool swaps = orientation >= 5 && orientation <= 8;
    Picture out;
    out.channels = channels;
    out.bytes_per_sample = bytes_per_sample;
    out.width = swaps ? height : width;
    out.height = swaps ? width : height;
    out.pixels.resize(out.row_size() * out.height);
    return out;
}

void place_rows(const std::uint8_t* rows, std::uint32_t y0, std::uint32_t count, std::uint32_t src_width,
                std::uint32_t src_height, int orientation, Picture& dst) {
    Mapping m = mapping_for(orientation, src_width, src_height);
    switch (dst.pixel_size()) {
        case 1: move_band<1>(rows, y0, count, src_width, dst, m); break;
        case 2: move_band<2>(rows, y0, count, src_width, dst, m); break;
        case 3: move_band<3>(rows, y0, count, src_width, dst, m); break;
        case 4: move_band<4>(rows, y0, count, src_width, dst, m); break;
        case 6: move_band<6>(rows, y0, count, src_width, dst, m); break;
        case 8: move_band<8>(rows, y0, count, src_width, dst, m); break;
        default: throw std::logic_error("unsupported pixel size");
    }
}

Picture apply_orientation(const Picture& picture, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return picture;
    }
    Picture out =
        oriented_shape(picture.width, picture.height, picture.channels, picture.bytes_per_sample, orientation);
    place_rows(picture.pixels.data(), 0, picture.height, picture.width, picture.height, orientation, out);
    return out;
}

std::pair<std::uint32_t, std::uint32_t> fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t box) {
    std::uint64_t w = width, h = height;
    if (w == 0 || h == 0) {
        return {width, height};
    }
    std::uint64_t out_w, out_h;
    if (w >= h) {
        out_w = box;
        out_h = (h * box + w / 2) / w;
    } else {
        out_h = box;
        out_w = (w * box + h / 2) / h;
    }
    return {static_cast<std::uint32_t>(std::max<std::uint64_t>(out_w, 1)),
            static_cast<std::uint32_t>(std::max<std::uint64_t>(out_h, 1))};
}

Picture resize(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    if (picture.bytes_per_sample == 1 && (picture.channels == 1 || picture.channels == 3) && !picture.empty() &&
        width > 0 && height > 0) {
        return resize_opaque8(picture, width, height);
    }
    Picture out;
    out.width = width;
    out.height = height;
    out.channels = picture.channels;
    out.bytes_per_sample = picture.bytes_per_sample;
    out.pixels.resize(out.row_size() * height);
    const int alpha = picture.has_alpha() ? picture.channels - 1 : STBIR_ALPHA_CHANNEL_NONE;
    int ok;
    if (picture.bytes_per_sample == 2) {
        ok = stbir_resize_uint16_generic(reinterpret_cast<const stbir_uint16*>(picture.pixels.data()), picture.width,
                                         picture.height, static_cast<int>(picture.row_size()),
                                         reinterpret_cast<stbir_uint16*>(out.pixels.data()), width, height,
                                         static_cast<int>(out.row_size()), picture.channels, alpha, 0, STBIR_EDGE_CLAMP,
                                         STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    } else {
        ok = stbir_resize_uint8_generic(picture.pixels.data(), picture.width, picture.height,
                                        static_cast<int>(picture.row_size()), out.pixels.data(), width, height,
                                        static_cast<int>(out.row_size()), picture.channels, alpha, 0, STBIR_EDGE_CLAMP,
                                        STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    }
    if (!ok) {
        throw std::runtime_error("scaling failed");
    }
    return out;
}

}  // namespace tlw::images
