#pragma once

#include "base/Visibility.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace sidrel {

// The colour model in which a decoder hands out an image's samples.
enum class ImageColorModel : std::uint8_t {
    Gray,
    Rgb,
    Cmyk,
};

// One pixel as exact 8-bit red, green, blue and alpha (255 = opaque).
struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A decoded raster image: 8-bit samples, interleaved, in the colour model
// the decoder reported, rows from the top without padding. One buffer for
// the whole image; pixels are read through views, never stored as objects.
//
// Samples of one pixel, by colour model:
//   Gray  grey [alpha]
//   Rgb   red green blue [alpha]
//   Cmyk  cyan magenta yellow black, 0 = no ink, 255 = full ink; never alpha
// Alpha is present only when the source can be transparent (hasAlpha()).
class SIDREL_CXX_API DecodedImage {
public:
    // Images with more pixels than this are refused before any pixel
    // memory is taken: a few bytes of a hostile file could otherwise ask
    // for gigabytes. A widget image needs far fewer (the built-in
    // background has 0.6 million); 40 million still take a whole A4 page
    // scanned at 600 dpi, and cost at most 160 MB of samples.
    static constexpr std::uint64_t kMaxPixels = 40'000'000;

    // An image whose samples are still to be written (their content is
    // unspecified). Throws ArgumentError for a zero or oversized size and
    // for CMYK with alpha.
    DecodedImage(std::uint32_t width, std::uint32_t height, ImageColorModel colorModel, bool hasAlpha);

    DecodedImage(DecodedImage&&) noexcept = default;
    DecodedImage& operator=(DecodedImage&&) noexcept = default;
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    ~DecodedImage() = default;

    std::uint32_t width() const noexcept { return width_; }
    std::uint32_t height() const noexcept { return height_; }
    ImageColorModel colorModel() const noexcept { return colorModel_; }
    bool hasAlpha() const noexcept { return hasAlpha_; }

    // Samples per pixel without alpha: 1, 3 or 4.
    unsigned colorChannels() const noexcept;
    // Samples per pixel including alpha.
    unsigned channels() const noexcept { return colorChannels() + (hasAlpha_ ? 1U : 0U); }
    std::size_t rowBytes() const noexcept { return std::size_t{width_} * channels(); }

    std::span<std::uint8_t> samples() noexcept { return {samples_.get(), rowBytes() * height_}; }
    std::span<const std::uint8_t> samples() const noexcept { return {samples_.get(), rowBytes() * height_}; }
    std::span<std::uint8_t> row(std::uint32_t y) noexcept { return samples().subspan(y * rowBytes(), rowBytes()); }
    std::span<const std::uint8_t> row(std::uint32_t y) const noexcept
    {
        return samples().subspan(y * rowBytes(), rowBytes());
    }

    // The pixel at column x of row y (0, 0 = top left) as RGB with alpha.
    // Grey repeats its level; CMYK is converted without a colour profile.
    Rgba pixel(std::uint32_t x, std::uint32_t y) const noexcept;

    // Whether an image of this size may be decoded (see kMaxPixels).
    static bool acceptableSize(std::uint64_t width, std::uint64_t height) noexcept;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    ImageColorModel colorModel_;
    bool hasAlpha_;
    std::unique_ptr<std::uint8_t[]> samples_;
};

// The RGB of a CMYK pixel given as ink amounts (0 = no ink).
SIDREL_CXX_API Rgba cmykToRgba(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) noexcept;

}  // namespace sidrel
