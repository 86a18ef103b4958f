/*
 * Holds a decoded image in one sample buffer, sized from width, height and channel count and
 * checked before allocation, and reads its pixels back as RGBA.
 */
#include "imaging/DecodedImage.h"

#include "base/Error.h"

#include <string>

namespace sidrel {

namespace {

std::uint8_t scaledProduct(unsigned a, unsigned b) noexcept
{
    // a * b / 255, rounded.
    return static_cast<std::uint8_t>((a * b + 127U) / 255U);
}

}  // namespace

DecodedImage::DecodedImage(std::uint32_t width, std::uint32_t height, ImageColorModel colorModel, bool hasAlpha)
    : width_(width), height_(height), colorModel_(colorModel), hasAlpha_(hasAlpha)
{
    if (!acceptableSize(width, height))
        throw ArgumentError("Obraz " + std::to_string(width) + " x " + std::to_string(height) +
                            " pikseli jest pusty albo zbyt duży.");
    if (colorModel == ImageColorModel::Cmyk && hasAlpha)
        throw ArgumentError("Obraz CMYK nie może mieć kanału alfa.");
    // The samples are left uninitialised; a 100 x 50 RGB image with alpha gets 100 * 4 * 50 =
    // 20000 bytes.
    samples_ = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes() * height_);
}

unsigned DecodedImage::colorChannels() const noexcept
{
    switch (colorModel_) {
    case ImageColorModel::Gray:
        return 1;
    case ImageColorModel::Rgb:
        return 3;
    case ImageColorModel::Cmyk:
        return 4;
    }
    return 0;
}

Rgba DecodedImage::pixel(std::uint32_t x, std::uint32_t y) const noexcept
{
    // The caller keeps x and y inside the image. For width 10 with RGB and alpha, pixel (2, 1)
    // starts at 1 * 40 + 2 * 4 = 48.
    const std::uint8_t* p = samples_.get() + y * rowBytes() + std::size_t{x} * channels();
    switch (colorModel_) {
    case ImageColorModel::Gray:
        return {p[0], p[0], p[0], hasAlpha_ ? p[1] : std::uint8_t{255}};
    case ImageColorModel::Rgb:
        return {p[0], p[1], p[2], hasAlpha_ ? p[3] : std::uint8_t{255}};
    case ImageColorModel::Cmyk:
        return cmykToRgba(p[0], p[1], p[2], p[3]);
    }
    return {};
}

bool DecodedImage::acceptableSize(std::uint64_t width, std::uint64_t height) noexcept
{
    // Each side is bounded first, so the product fits in 64 bits; 8000 x 6000 = 48 million is
    // refused.
    return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

Rgba cmykToRgba(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) noexcept
{
    const unsigned white = 255U - k;
    // With no ink (all 0), each channel is (255 * 255 + 127) / 255 = 255, while k = 255 makes
    // white 0 and the pixel black.
    return {scaledProduct(255U - c, white), scaledProduct(255U - m, white), scaledProduct(255U - y, white), 255};
}

}  // namespace sidrel
