// GIF, BMP and TGA decoding with stb_image, compiled here with only those
// formats and kept private to this file.
#include "base/Error.h"
#include "imaging/FormatDecoders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
// Zeroed blocks: no path of the decoder can hand out stale heap bytes as
// pixels, which would end up in a signed document.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"  // the header casts what our macros return
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace sidrel {

namespace {

// stb_image reads past the end of its input as zeros and would turn a
// truncated file into an image. Feeding it through callbacks tells when it
// asked for bytes that are not there.
struct StbSource {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;
    bool ranOut = false;

    void rewind()
    {
        offset = 0;
        ranOut = false;
    }
};

int readCallback(void* user, char* out, int size)
{
    auto& source = *static_cast<StbSource*>(user);
    const std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) : 0;
    const std::size_t n = std::min(wanted, source.data.size() - source.offset);
    if (n == 0 && wanted > 0)
        source.ranOut = true;
    std::memcpy(out, source.data.data() + source.offset, n);
    source.offset += n;
    return static_cast<int>(n);
}

void skipCallback(void* user, int n)
{
    auto& source = *static_cast<StbSource*>(user);
    if (n > 0)
        source.offset += std::min(static_cast<std::size_t>(n), source.data.size() - source.offset);
}

int eofCallback(void* user)
{
    const auto& source = *static_cast<StbSource*>(user);
    return source.offset >= source.data.size() ? 1 : 0;
}

constexpr stbi_io_callbacks kCallbacks{readCallback, skipCallback, eofCallback};

struct StbFree {
    void operator()(stbi_uc* pixels) const noexcept { stbi_image_free(pixels); }
};

std::string failureReason()
{
    const char* reason = stbi_failure_reason();
    return reason ? reason : "obraz jest uszkodzony";
}

std::uint32_t littleEndian(std::span<const std::uint8_t> data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    return value;
}

// stb_image reads uncompressed BMP only, which holds every row of pixels in
// full; it takes the memory for all of them before it reads one. A file
// too short for the rows its header declares is refused first. The last
// row's padding, which some writers leave out, is not asked for.
void requireBmpPixelRows(const DecodeRequest& request)
{
    const std::span<const std::uint8_t> data = request.data;
    if (data.size() < 26 || data[0] != 'B' || data[1] != 'M')
        return;
    const std::uint32_t offset = littleEndian(data, 10, 4);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bits = 0;
    if (littleEndian(data, 14, 4) == 12) {  // OS/2 1.x header
        width = littleEndian(data, 18, 2);
        height = littleEndian(data, 20, 2);
        bits = littleEndian(data, 24, 2);
    } else {
        if (data.size() < 34)
            return;
        const std::uint32_t compression = littleEndian(data, 30, 4);
        if (compression != 0 && compression != 3 && compression != 6)  // RGB, bit fields, alpha bit fields
            return;
        const auto magnitude = [](std::uint32_t v) {
            return static_cast<std::uint64_t>(std::abs(std::int64_t{static_cast<std::int32_t>(v)}));
        };
        width = magnitude(littleEndian(data, 18, 4));
        height = magnitude(littleEndian(data, 22, 4));
        bits = littleEndian(data, 28, 2);
    }
    if (width == 0 || height == 0 || bits == 0 || bits > 32)
        return;  // stb_image refuses these itself
    const std::uint64_t rowBytes = (width * bits + 7) / 8;
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    const std::uint64_t needed = stride * (height - 1) + rowBytes;
    const std::uint64_t held = data.size() > offset ? data.size() - offset : 0;
    if (held < needed)
        throwUndecodable(request.source, "plik kończy się przed końcem obrazu: zawiera " + std::to_string(held) +
                                             " z " + std::to_string(needed) +
                                             " bajtów pikseli zapowiedzianych w nagłówku");
}

bool hasGifOrBmpSignature(std::span<const std::uint8_t> data)
{
    const auto startsWith = [data](std::string_view signature) {
        return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
    };
    return startsWith("GIF8") || startsWith("BM");
}

}  // namespace

DecodedImage decodeWithStb(const DecodeRequest& request)
{
    const std::string& source = request.source;
    StbSource input{request.data};
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_callbacks(&kCallbacks, &input, &width, &height, &channels)) {
        if (hasGifOrBmpSignature(request.data))
            throwUndecodable(source, failureReason());
        throwUndecodable(source, "to nie jest obraz w znanym formacie (JPEG, PNG, GIF, BMP, TGA)");
    }
    // stb_image reports the height of a top-down BMP as negative here.
    const auto magnitude = [](int v) { return static_cast<std::uint64_t>(std::abs(std::int64_t{v})); };
    checkImageSize(magnitude(width), magnitude(height), request);
    requireBmpPixelRows(request);

    input.rewind();
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_callbacks(&kCallbacks, &input, &width, &height, &channels, 0));
    if (input.ranOut)
        throwUndecodable(source, "plik kończy się przed końcem obrazu");
    if (!pixels)
        throwUndecodable(source, failureReason());
    checkImageSize(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)),
                   request);
    if (channels < 1 || channels > 4)
        throwUndecodable(source, "nieoczekiwany układ próbek");

    const ImageColorModel model = channels <= 2 ? ImageColorModel::Gray : ImageColorModel::Rgb;
    DecodedImage image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), model,
                       channels == 2 || channels == 4);
    std::memcpy(image.samples().data(), pixels.get(), image.samples().size());
    return image;
}

}  // namespace sidrel
