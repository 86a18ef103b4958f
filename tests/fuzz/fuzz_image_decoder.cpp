// The image decoders over arbitrary bytes, then the JPEG encoder and the
// transparency mask over whatever they decoded.
#include "base/Error.h"
#include "imaging/ImageDecoder.h"
#include "imaging/JpegEncoder.h"
#include "imaging/TransparencyMask.h"

#include <cstddef>
#include <cstdint>

namespace {

// Large images add time, not coverage: a few bytes can announce millions
// of pixels that a decoder then allocates and fills.
constexpr std::uint64_t kMaxPixels = 1 << 22;
constexpr std::uint64_t kMaxEncodedPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const sidrel::DecodedImage image = sidrel::decodeImage({data, size}, kMaxPixels);
        const sidrel::Rgba corner = image.pixel(image.width() - 1, image.height() - 1);
        const auto mask = sidrel::makeTransparencyMask(image, {corner.red, corner.green, corner.blue});
        if (mask.size() != sidrel::transparencyMaskRowBytes(image.width()) * image.height())
            __builtin_trap();
        if (std::uint64_t{image.width()} * image.height() <= kMaxEncodedPixels)
            sidrel::encodeJpeg(image);
    } catch (const sidrel::Error&) {
        // Refusing the input is a correct answer.
    }
    return 0;
}
