/*
 * Reads PNG files into 8-bit RGB through libpng's simplified png_image API, then counts pixels
 * that are not near white inside a clipped rectangle.
 */
#include "support/PngImage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace sidrel::test {

PngImage PngImage::read(const std::filesystem::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        throw std::runtime_error("cannot read PNG " + file.string() + ": " + image.message);
    // Setting the format after begin_read makes libpng convert grey, palette or alpha input to
    // 3-byte RGB, and PNG_IMAGE_SIZE then sizes the buffer for that format.
    image.format = PNG_FORMAT_RGB;
    PngImage result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        throw std::runtime_error("cannot decode PNG " + file.string() + ": " + image.message);
    }
    return result;
}

int PngImage::countNonWhite(int x0, int y0, int x1, int y1) const
{
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            const std::uint8_t* p = pixel(x, y);
            // A pixel counts when any channel is below 235: (240, 240, 234) counts, (235, 235,
            // 235) does not.
            if (p[0] < 235 || p[1] < 235 || p[2] < 235)
                ++count;
        }
    return count;
}

}  // namespace sidrel::test
