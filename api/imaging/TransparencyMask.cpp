/*
 * Builds a 1-bit mask marking the pixels that are fully opaque and exactly one RGB colour.
 * makeTransparencyMask picks a per-pixel test from the image's colour model and alpha. markImage
 * then walks the rows and hands each to markRow, which packs eight test results per byte and
 * left-aligns a final partial byte. The mask starts zeroed, so a case that cannot match leaves it
 * all zero.
 */
#include "imaging/TransparencyMask.h"

#include <cstring>

namespace sidrel {

namespace {

// Fills one mask row, eight pixels per byte, most significant bit first.
// `matches(p)` tells whether the pixel whose samples start at p is the
// transparent colour and opaque.
template <unsigned Channels, class Matches>
void markRow(const std::uint8_t* p, std::uint8_t* maskRow, std::uint32_t width, Matches matches)
{
    // Full bytes come first. For a width of 13, whole is 1 and rest is 5.
    const std::uint32_t whole = width / 8;
    for (std::uint32_t i = 0; i < whole; ++i) {
        unsigned bits = 0;
        for (unsigned bit = 0; bit < 8; ++bit, p += Channels)
            bits = (bits << 1) | (matches(p) ? 1U : 0U);
        maskRow[i] = static_cast<std::uint8_t>(bits);
    }
    const unsigned rest = width % 8;
    if (rest != 0) {
        unsigned bits = 0;
        for (unsigned bit = 0; bit < rest; ++bit, p += Channels)
            bits = (bits << 1) | (matches(p) ? 1U : 0U);
        // Moves the tail bits to the high end. With rest 5 the bits shift left by 3, so the five
        // pixels fill bits 7 to 3 and bits 2 to 0 stay 0.
        maskRow[whole] = static_cast<std::uint8_t>(bits << (8 - rest));
    }
}

template <unsigned Channels, class Matches>
void markImage(const DecodedImage& image, std::vector<std::uint8_t>& mask, Matches matches)
{
    // Each mask row starts at y * rowBytes, so two image rows never share a byte even when the
    // width is not a multiple of eight.
    const std::size_t rowBytes = transparencyMaskRowBytes(image.width());
    for (std::uint32_t y = 0; y < image.height(); ++y)
        markRow<Channels>(image.row(y).data(), mask.data() + y * rowBytes, image.width(), matches);
}

}  // namespace

std::vector<std::uint8_t> makeTransparencyMask(const DecodedImage& image, RgbColor transparent)
{
    // A height or width of 0 gives an empty mask and no row is visited.
    std::vector<std::uint8_t> mask(transparencyMaskRowBytes(image.width()) * image.height(), 0);
    const std::uint8_t r = transparent.red;
    const std::uint8_t g = transparent.green;
    const std::uint8_t b = transparent.blue;

    switch (image.colorModel()) {
    case ImageColorModel::Gray:
        // A grey pixel has one sample, so it can only equal a colour whose three channels are the
        // same.
        if (r != g || g != b)
            break;  // no grey pixel has this colour
        // With alpha, a pixel has two samples and only an alpha of 255 counts as opaque.
        if (image.hasAlpha())
            markImage<2>(image, mask, [r](const std::uint8_t* p) { return p[0] == r && p[1] == 255; });
        else
            markImage<1>(image, mask, [r](const std::uint8_t* p) { return p[0] == r; });
        break;
    case ImageColorModel::Rgb:
        if (image.hasAlpha()) {
            const std::uint8_t wanted[4] = {r, g, b, 255};
            markImage<4>(image, mask, [&wanted](const std::uint8_t* p) { return std::memcmp(p, wanted, 4) == 0; });
        } else {
            markImage<3>(image, mask, [r, g, b](const std::uint8_t* p) { return p[0] == r && p[1] == g && p[2] == b; });
        }
        break;
    // hasAlpha is not consulted here. Each four-sample pixel is converted with cmykToRgba and
    // compared with the colour at alpha 255.
    case ImageColorModel::Cmyk: {
        const Rgba wanted{r, g, b, 255};
        markImage<4>(image, mask,
                     [&wanted](const std::uint8_t* p) { return cmykToRgba(p[0], p[1], p[2], p[3]) == wanted; });
        break;
    }
    }
    return mask;
}

}  // namespace sidrel
