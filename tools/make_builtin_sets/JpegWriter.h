#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace sidrel::tools {

// The image as a complete JPEG file: RGB, 3 components, the encoder's
// default settings (quality 75, 4:2:0).
std::vector<std::uint8_t> encodeJpeg(const QImage& image);

}  // namespace sidrel::tools
