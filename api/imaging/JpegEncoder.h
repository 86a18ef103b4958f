#pragma once

#include "base/Visibility.h"
#include "imaging/DecodedImage.h"

#include <cstdint>
#include <vector>

namespace sidrel {

// Encodes `image` as a complete JPEG file with libjpeg-turbo's default
// settings (jpeg_set_defaults: quality 75, baseline, standard Huffman
// tables). Alpha is dropped. The components follow the image's colour
// model, so that the file matches the colour space announced beside it:
//   Gray  one component
//   Rgb   three components, stored as YCbCr (JFIF)
//   Cmyk  four components, plain CMYK (0 = no ink) without Adobe's APP14
//         segment: readers that see that segment take the samples as
//         inverted, readers that don't use them as they are, which is
//         what a /DeviceCMYK image with the default Decode array expects.
SIDREL_CXX_API std::vector<std::uint8_t> encodeJpeg(const DecodedImage& image);

}  // namespace sidrel
