#pragma once
// The memory a picture needs while it is decoded, turned upright and previewed, counted against the
// caller's pixel-memory limit. The picture's own pixels may take the whole limit; everything held
// beside them at one time — the decoder's own buffers, a turned copy or a band of rows on its way to
// being turned, the preview and the scaler's rows — may take a quarter more. Internal to the
// codecs: the callers see only the limit and its refusal text.
#include <cstdint>
#include <string>

#include "images/codec.hpp"

namespace tlw::images {

/// The longest side of a preview (see images.hpp); the preview phase is counted with it.
inline constexpr std::uint32_t kPreviewCountBox = 1000;

/// The refusal every decode gives for a picture past the limit.
inline DecodeError memory_refusal(std::uint64_t limit) {
    return DecodeError("image needs more than " + std::to_string(limit) + " bytes of pixel memory");
}

/// The picture's pixel bytes; throws the refusal when they alone are past the limit.
inline std::uint64_t checked_pixels(std::uint64_t width, std::uint64_t height, std::uint64_t pixel_size,
                                    std::uint64_t limit) {
    if (width == 0 || height == 0) {
        throw DecodeError("image has no pixels");
    }
    // Each factor is below 2^32, so two products cannot overflow 64 bits before the check.
    const std::uint64_t row = width * pixel_size;
    if (row > limit || height > limit / row) {
        throw memory_refusal(limit);
    }
    return row * height;
}

/// What the preview of a `width` × `height` picture holds beside it: the scaled picture and the
/// scaler's rows (none when the picture already fits the box and is its own preview).
inline std::uint64_t preview_memory(std::uint64_t width, std::uint64_t height, std::uint64_t pixel_size) {
    if (width <= kPreviewCountBox && height <= kPreviewCountBox) {
        return 0;
    }
    const std::uint64_t longer = width > height ? width : height;
    const std::uint64_t shorter = width > height ? height : width;
    const std::uint64_t fitted = (shorter * kPreviewCountBox + longer - 1) / longer + 1;
    // The triangle scalers keep a few rows of 32-bit sums and floats of the source's width.
    return fitted * kPreviewCountBox * pixel_size + 16 * width * pixel_size;
}

/// Throws the refusal when the pixels and the most that is ever held beside them (`beside`: the
/// largest of the decoder's buffers, the turn's and the preview's) pass the limit and its quarter.
inline void check_working_memory(std::uint64_t pixels, std::uint64_t beside, std::uint64_t limit) {
    if (pixels > limit || beside > limit + limit / 4 - pixels) {
        throw memory_refusal(limit);
    }
}

/// Rows of a band that is decoded and then placed turned: at most 256, and small beside the limit.
inline std::uint32_t band_rows(std::uint64_t row_size, std::uint64_t limit) {
    const std::uint64_t rows = (limit / 16) / (row_size ? row_size : 1);
    return static_cast<std::uint32_t>(rows < 1 ? 1 : rows > 256 ? 256 : rows);
}

}  // namespace tlw::images
