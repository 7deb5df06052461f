// Turning, mirroring and scaling of decoded pictures. Orientation moves whole pixels without
// touching their samples: each source pixel goes to one destination position, walked in tiles so
// that the quarter turns of a large photo stay within the caches. Scaling is stb_image_resize's
// triangle filter on the stored sample values (no gamma conversion), weighted by alpha.
#include <algorithm>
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

constexpr std::uint32_t kTile = 64;

// Where source pixel (x, y) lands: dx = ax*x + bx*y + cx, dy = ay*x + by*y + cy.
struct Mapping {
    std::int64_t ax, bx, cx, ay, by, cy;
    bool swaps;  // width and height trade places
};

Mapping mapping_for(int orientation, std::int64_t w, std::int64_t h) {
    switch (orientation) {
        case 2: return {-1, 0, w - 1, 0, 1, 0, false};
        case 3: return {-1, 0, w - 1, 0, -1, h - 1, false};
        case 4: return {1, 0, 0, 0, -1, h - 1, false};
        case 5: return {0, 1, 0, 1, 0, 0, true};
        case 6: return {0, -1, h - 1, 1, 0, 0, true};
        case 7: return {0, -1, h - 1, -1, 0, w - 1, true};
        case 8: return {0, 1, 0, -1, 0, w - 1, true};
        default: return {1, 0, 0, 0, 1, 0, false};
    }
}

template <std::size_t N>
struct Pixel {
    std::uint8_t b[N];
};

template <std::size_t N>
void move_pixels(const Picture& src, Picture& dst, const Mapping& m) {
    using P = Pixel<N>;
    const auto* in = reinterpret_cast<const P*>(src.pixels.data());
    auto* out = reinterpret_cast<P*>(dst.pixels.data());
    const std::int64_t dw = dst.width;
    const std::int64_t step = m.ax + m.ay * dw;  // destination advance per source x
    for (std::uint32_t ty = 0; ty < src.height; ty += kTile) {
        const std::uint32_t y_end = std::min(src.height, ty + kTile);
        for (std::uint32_t tx = 0; tx < src.width; tx += kTile) {
            const std::uint32_t x_end = std::min(src.width, tx + kTile);
            for (std::uint32_t y = ty; y < y_end; ++y) {
                const P* s = in + static_cast<std::size_t>(y) * src.width + tx;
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

}  // namespace

Picture apply_orientation(const Picture& picture, int orientation) {
    if (orientation < 2 || orientation > 8) {
        return picture;
    }
    Mapping m = mapping_for(orientation, picture.width, picture.height);
    Picture out;
    out.channels = picture.channels;
    out.bytes_per_sample = picture.bytes_per_sample;
    out.width = m.swaps ? picture.height : picture.width;
    out.height = m.swaps ? picture.width : picture.height;
    out.pixels.resize(picture.pixels.size());
    switch (picture.pixel_size()) {
        case 1: move_pixels<1>(picture, out, m); break;
        case 2: move_pixels<2>(picture, out, m); break;
        case 3: move_pixels<3>(picture, out, m); break;
        case 4: move_pixels<4>(picture, out, m); break;
        case 6: move_pixels<6>(picture, out, m); break;
        case 8: move_pixels<8>(picture, out, m); break;
        default: throw std::logic_error("unsupported pixel size");
    }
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
    Picture out;
    out.width = width;
    out.height = height;
    out.channels = picture.channels;
    out.bytes_per_sample = picture.bytes_per_sample;
    out.pixels.resize(out.row_size() * height);
    const int alpha = picture.has_alpha() ? picture.channels - 1 : STBIR_ALPHA_CHANNEL_NONE;
    int ok;
    if (picture.bytes_per_sample == 2) {
        ok = stbir_resize_uint16_generic(
            reinterpret_cast<const stbir_uint16*>(picture.pixels.data()), picture.width, picture.height,
            static_cast<int>(picture.row_size()), reinterpret_cast<stbir_uint16*>(out.pixels.data()), width,
            height, static_cast<int>(out.row_size()), picture.channels, alpha, 0, STBIR_EDGE_CLAMP,
            STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    } else {
        ok = stbir_resize_uint8_generic(picture.pixels.data(), picture.width, picture.height,
                                        static_cast<int>(picture.row_size()), out.pixels.data(), width, height,
                                        static_cast<int>(out.row_size()), picture.channels, alpha, 0,
                                        STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
    }
    if (!ok) {
        throw std::runtime_error("scaling failed");
    }
    return out;
}

}  // namespace tlw::images
