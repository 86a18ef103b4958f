#pragma once

#include "imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The decoders behind decodeImage(), one per library. Each takes the whole
// encoded image and a phrase naming its source for failure messages
// ("the image file '/tmp/a.png'"), and throws Error when the bytes are not
// a complete image it can decode.
namespace sidrel {

DecodedImage decodeJpeg(std::span<const std::uint8_t> data, const std::string& source);
DecodedImage decodePng(std::span<const std::uint8_t> data, const std::string& source);
// GIF (first frame), BMP and TGA.
DecodedImage decodeWithStb(std::span<const std::uint8_t> data, const std::string& source);

// "Cannot decode <source>: <reason>."
[[noreturn]] void throwUndecodable(const std::string& source, std::string_view reason);
// Throws unless an image of this size may be decoded.
void checkImageSize(std::uint64_t width, std::uint64_t height, const std::string& source);

}  // namespace sidrel
