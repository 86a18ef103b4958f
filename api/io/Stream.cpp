/*
 * Reads the rest of a stream into one string and copies one stream into another, both through the
 * virtual Read. When a stream can seek, ReadToEnd sizes its buffer once from Length minus
 * Position. Otherwise it reads in 64 KiB chunks until Read returns 0.
 */
#include "io/Stream.h"

#include <algorithm>
#include <vector>

namespace sidrel {
namespace {

constexpr std::size_t kChunkSize = 1 << 16;

}  // namespace

Stream::~Stream() = default;

std::string Stream::ReadToEnd()
{
    std::string content;
    // A stream that knows its length is read straight into place.
    if (CanSeek()) {
        // For example, a length of 10 at position 4 gives 6 bytes to fill.
        const std::int64_t remaining = Length() - Position();
        if (remaining > 0) {
            content.resize(static_cast<std::size_t>(remaining));
            std::size_t filled = 0;
            while (filled < content.size()) {
                const std::size_t read = Read(std::span<char>(content.data() + filled, content.size() - filled));
                if (read == 0)
                    break;
                filled += read;
            }
            content.resize(filled);
            // A short fill means Read reached the end early. A full fill falls through to the
            // chunk loop, so bytes added past the reported length are still taken.
            if (filled < static_cast<std::size_t>(remaining))
                return content;
        }
    }
    // This loop also serves streams that cannot seek, and seekable streams with nothing left by
    // their length.
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        const std::size_t read = Read(chunk);
        if (read == 0)
            break;
        content.append(chunk.data(), read);
    }
    return content;
}

void Stream::CopyTo(Stream& destination)
{
    std::vector<char> chunk(kChunkSize);
    for (;;) {
        const std::size_t read = Read(chunk);
        if (read == 0)
            break;
        destination.Write(std::string_view(chunk.data(), read));
    }
}

}  // namespace sidrel
