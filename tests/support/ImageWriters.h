#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Encoders for test images, straight on libpng and libjpeg, so that the
// decoder is tested against files it did not write itself.
namespace sidrel::test {

struct PngContent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = 0;  // PNG_COLOR_TYPE_* value: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    // Rows as stored in the file, packed, 16-bit samples big-endian.
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> palette;         // RGB triples
    std::vector<std::uint8_t> paletteAlpha;    // tRNS of a palette image
    std::optional<std::uint16_t> transparentGrey;
    std::optional<std::vector<std::uint16_t>> transparentRgb;
    bool interlaced = false;
};

std::string encodePng(const PngContent& layout);

enum class JpegStorage {
    Gray,   // 1 component
    YCbCr,  // 3 components given as RGB
    Rgb,    // 3 components stored as RGB (Adobe transform 0)
    Cmyk,   // 4 components stored as given
    Ycck,   // 4 components given as CMYK, stored as YCCK (Adobe transform 2)
};

struct JpegContent {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    JpegStorage storage = JpegStorage::YCbCr;
    std::vector<std::uint8_t> samples;  // interleaved rows: grey, RGB or CMYK
    bool adobeMarker = true;            // for Cmyk; YCCK and RGB always carry it
    bool progressive = false;
    bool arithmetic = false;
    int quality = 95;
};

std::string encodeTestJpeg(const JpegContent& layout);

// A GIF whose logical screen is `width` x `height` pixels while its one
// image, in black and white, is a single pixel: 35 bytes that a decoder
// turns into the whole screen.
std::string gifOfScreen(std::uint16_t width, std::uint16_t height);

// `pixel` repeated: repeatPixel(2, {1, 2, 3}) gives the samples of two RGB pixels.
std::vector<std::uint8_t> repeatPixel(std::size_t pixels, const std::vector<std::uint8_t>& pixel);

}  // namespace sidrel::test
