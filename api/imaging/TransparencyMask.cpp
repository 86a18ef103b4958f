#include "imaging/TransparencyMask.h"

namespace sidrel {

namespace {

// Sets the bits of one mask row for the pixels that `isTransparent(x)`.
template <class IsTransparent>
void markRow(std::uint8_t* maskRow, std::uint32_t width, IsTransparent isTransparent)
{
    for (std::uint32_t x = 0; x < width; ++x) {
        if (isTransparent(x))
            maskRow[x >> 3] = static_cast<std::uint8_t>(maskRow[x >> 3] | (0x80U >> (x & 7U)));
    }
}

}  // namespace

std::vector<std::uint8_t> makeTransparencyMask(const DecodedImage& image, RgbColor transparent)
{
    const std::uint32_t width = image.width();
    const std::size_t rowBytes = transparencyMaskRowBytes(width);
    std::vector<std::uint8_t> mask(rowBytes * image.height(), 0);
    const unsigned channels = image.channels();
    const bool alpha = image.hasAlpha();
    const Rgba wanted{transparent.red, transparent.green, transparent.blue, 255};
    const bool greyWanted = transparent.red == transparent.green && transparent.green == transparent.blue;

    for (std::uint32_t y = 0; y < image.height(); ++y) {
        const std::uint8_t* p = image.row(y).data();
        std::uint8_t* maskRow = mask.data() + y * rowBytes;
        switch (image.colorModel()) {
        case ImageColorModel::Gray:
            if (greyWanted)
                markRow(maskRow, width, [&](std::uint32_t x) {
                    const std::uint8_t* px = p + std::size_t{x} * channels;
                    return px[0] == transparent.red && (!alpha || px[1] == 255);
                });
            break;
        case ImageColorModel::Rgb:
            markRow(maskRow, width, [&](std::uint32_t x) {
                const std::uint8_t* px = p + std::size_t{x} * channels;
                return px[0] == transparent.red && px[1] == transparent.green && px[2] == transparent.blue &&
                       (!alpha || px[3] == 255);
            });
            break;
        case ImageColorModel::Cmyk:
            markRow(maskRow, width, [&](std::uint32_t x) {
                const std::uint8_t* px = p + std::size_t{x} * 4;
                return cmykToRgba(px[0], px[1], px[2], px[3]) == wanted;
            });
            break;
        }
    }
    return mask;
}

}  // namespace sidrel
