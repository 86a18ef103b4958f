#pragma once

#include "base/Visibility.h"
#include "imaging/DecodedImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sidrel {

// An exact 8-bit RGB colour.
struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// Bytes of one mask row: one bit per pixel, each row starting a new byte.
constexpr std::size_t transparencyMaskRowBytes(std::uint32_t width) noexcept
{
    return (std::size_t{width} + 7) / 8;
}

// The 1-bit mask of `image`: height() rows of transparencyMaskRowBytes()
// bytes, rows from the top, pixels from the left, each byte filled from its
// most significant bit down, unused low bits of a row 0. A pixel's bit is 1
// when it is fully opaque and its colour is exactly `transparent`.
SIDREL_CXX_API std::vector<std::uint8_t> makeTransparencyMask(const DecodedImage& image, RgbColor transparent);

}  // namespace sidrel
