#pragma once

#include "imaging/DecodedImage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The decoders behind decodeImage(), one per library. Each takes the whole
// encoded image and throws Error when the bytes are not a complete image it
// can decode.
namespace sidrel {

struct DecodeRequest {
    std::span<const std::uint8_t> data;
    // Names the image in failure messages: "the image file '/tmp/a.png'".
    std::string source;
    std::uint64_t maxPixels = DecodedImage::kMaxPixels;
};

DecodedImage decodeJpeg(const DecodeRequest& request);
DecodedImage decodePng(const DecodeRequest& request);
// GIF (first frame), BMP and TGA.
DecodedImage decodeWithStb(const DecodeRequest& request);

// "Cannot decode <source>: <reason>."
[[noreturn]] void throwUndecodable(const std::string& source, std::string_view reason);
// Throws, before any pixel memory is taken, unless an image of this size
// may be decoded.
void checkImageSize(std::uint64_t width, std::uint64_t height, const DecodeRequest& request);

}  // namespace sidrel
