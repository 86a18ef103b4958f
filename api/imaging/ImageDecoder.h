#pragma once

#include "base/Visibility.h"
#include "imaging/DecodedImage.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace sidrel {

// Decodes the image file at `path`, used as given (a relative path is
// taken from the current directory). The format is told from the bytes:
// JPEG, PNG, GIF (first frame), BMP or TGA. The file is read whole and
// closed before decoding.
//
// Throws FileNotFoundError when the file does not exist, IoError when it
// cannot be read, and Error when it is empty, truncated, not an image in a
// known format, or larger than DecodedImage::kMaxPixels; every message
// names the file.
SIDREL_CXX_API DecodedImage decodeImageFile(const std::filesystem::path& path);

// Decodes an image held in memory, with the failures of decodeImageFile.
// `maxPixels` can lower the size limit (the fuzz target does, for speed).
SIDREL_CXX_API DecodedImage decodeImage(std::span<const std::uint8_t> data,
                                        std::uint64_t maxPixels = DecodedImage::kMaxPixels);

}  // namespace sidrel
