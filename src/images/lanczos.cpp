// Lanczos scaling (radius 3) for the e-book's picture compression: separable, on the stored sample
// values (no gamma conversion), with colour weighted by alpha so that transparent pixels lend no
// colour to their neighbours. Each output row is filtered down the columns into one row of floats
// and then along it, so no intermediate picture is ever held.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "images/codec.hpp"

namespace tlw::images {
namespace {

constexpr double kRadius = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double lanczos3(double x) { return std::abs(x) < kRadius ? sinc(x) * sinc(x / kRadius) : 0.0; }

// The normalised weights of every output position along one axis.
struct Taps {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<float> weights;  // output i's weights start at i * stride
    std::size_t stride = 0;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
    const double scale = static_cast<double>(in) / out;
    const double filter_scale = std::max(1.0, scale);  // widen the filter when shrinking
    const double support = kRadius * filter_scale;
    Taps t;
    t.stride = static_cast<std::size_t>(std::ceil(2 * support)) + 2;
    t.first.resize(out);
    t.count.resize(out);
    t.weights.assign(t.stride * out, 0.0f);
    std::vector<double> w(t.stride);
    for (std::uint32_t i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale;
        auto lo = static_cast<std::int64_t>(std::floor(center - support));
        auto hi = static_cast<std::int64_t>(std::ceil(center + support));
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, in);
        double sum = 0.0;
        std::size_t n = 0;
        for (std::int64_t j = lo; j < hi && n < t.stride; ++j, ++n) {
            w[n] = lanczos3((static_cast<double>(j) + 0.5 - center) / filter_scale);
            sum += w[n];
        }
        if (sum == 0.0) {  // cannot happen with a centre inside the picture; keep the nearest sample
            lo = std::clamp<std::int64_t>(static_cast<std::int64_t>(center), 0, in - 1);
            n = 1;
            w[0] = sum = 1.0;
        }
        t.first[i] = static_cast<std::uint32_t>(lo);
        t.count[i] = static_cast<std::uint32_t>(n);
        for (std::size_t k = 0; k < n; ++k) t.weights[i * t.stride + k] = static_cast<float>(w[k] / sum);
    }
    return t;
}

// `ch` channels of samples of type T; the channel count is fixed at compile time so that the
// per-pixel loops unroll.
template <class T, int ch>
void scale_picture(const Picture& src, Picture& dst) {
    constexpr bool alpha = ch == 2 || ch == 4;
    const float max_value = sizeof(T) == 1 ? 255.0f : 65535.0f;
    const std::size_t in_row = static_cast<std::size_t>(src.width) * ch;
    const Taps tx = make_taps(src.width, dst.width);
    const Taps ty = make_taps(src.height, dst.height);
    const T* pixels = reinterpret_cast<const T*>(src.pixels.data());
    T* out = reinterpret_cast<T*>(dst.pixels.data());
    std::vector<float> column(in_row);

    for (std::uint32_t y = 0; y < dst.height; ++y) {
        std::fill(column.begin(), column.end(), 0.0f);
        float* __restrict acc = column.data();
        for (std::uint32_t k = 0; k < ty.count[y]; ++k) {
            const float w = ty.weights[y * ty.stride + k];
            const T* __restrict row = pixels + (ty.first[y] + k) * in_row;
            if constexpr (alpha) {
                for (std::size_t x = 0; x < in_row; x += ch) {
                    const float wa = w * static_cast<float>(row[x + ch - 1]);
                    for (int c = 0; c < ch - 1; ++c) acc[x + c] += wa * static_cast<float>(row[x + c]);
                    acc[x + ch - 1] += wa;
                }
            } else {
                for (std::size_t i = 0; i < in_row; ++i) acc[i] += w * static_cast<float>(row[i]);
            }
        }
        T* dst_row = out + static_cast<std::size_t>(y) * dst.width * ch;
        for (std::uint32_t x = 0; x < dst.width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            const float* wx = &tx.weights[x * tx.stride];
            const float* from = acc + static_cast<std::size_t>(tx.first[x]) * ch;
            for (std::uint32_t k = 0; k < tx.count[x]; ++k)
                for (int c = 0; c < ch; ++c) sum[c] += wx[k] * from[k * ch + c];
            if constexpr (alpha) {
                const float a = sum[ch - 1];
                for (int c = 0; c < ch - 1; ++c) sum[c] = a > 0.0f ? sum[c] / a : 0.0f;
            }
            for (int c = 0; c < ch; ++c)
                dst_row[static_cast<std::size_t>(x) * ch + c] =
                    static_cast<T>(std::lround(std::clamp(sum[c], 0.0f, max_value)));
        }
    }
}

}  // namespace

Picture resize_lanczos3(const Picture& picture, std::uint32_t width, std::uint32_t height) {
    if (picture.empty() || width == 0 || height == 0) throw std::invalid_argument("scaling an empty picture");
    Picture out;
    out.width = width;
    out.height = height;
    out.channels = picture.channels;
    out.bytes_per_sample = picture.bytes_per_sample;
    out.pixels.resize(out.row_size() * height);
    const bool wide = picture.bytes_per_sample == 2;
    switch (picture.channels) {
        case 1:
            wide ? scale_picture<std::uint16_t, 1>(picture, out) : scale_picture<std::uint8_t, 1>(picture, out);
            break;
        case 2:
            wide ? scale_picture<std::uint16_t, 2>(picture, out) : scale_picture<std::uint8_t, 2>(picture, out);
            break;
        case 3:
            wide ? scale_picture<std::uint16_t, 3>(picture, out) : scale_picture<std::uint8_t, 3>(picture, out);
            break;
        case 4:
            wide ? scale_picture<std::uint16_t, 4>(picture, out) : scale_picture<std::uint8_t, 4>(picture, out);
            break;
        default: throw std::invalid_argument("scaling a picture of an unknown layout");
    }
    return out;
}

}  // namespace tlw::images
