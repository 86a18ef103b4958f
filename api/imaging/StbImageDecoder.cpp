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
