#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sidrel::test {

// An 8-bit RGB picture read from a PNG file (what pdftoppm -png writes).
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows from the top, 3 bytes a pixel

    static PngImage read(const std::filesystem::path& file);

    const std::uint8_t* pixel(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    // Pixels inside [x0, x1) × [y0, y1) (clipped) that are not near white.
    int countNonWhite(int x0, int y0, int x1, int y1) const;
};

}  // namespace sidrel::test
