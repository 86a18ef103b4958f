/*
 * Reads an image file or takes bytes in memory, picks a decoder from the leading bytes, and turns
 * every failure into an exception that names the source. decodeImageFile builds a display name,
 * reads the whole file through readWholeFile, which refuses non-regular and oversized files, and
 * passes the bytes to decode. decodeImage goes straight to decode with a caller-chosen pixel
 * limit. The format decoders call back into checkImageSize before taking pixel memory, and into
 * throwUndecodable on failure.
 */
#include "imaging/ImageDecoder.h"

#include "base/Error.h"
#include "base/SystemErrorText.h"
#include "imaging/FormatDecoders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace sidrel {

namespace {

// No image that fits kMaxPixels needs a larger file, even uncompressed.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{512} << 20;

constexpr std::array<std::uint8_t, 3> kJpegSignature{0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Closes the descriptor when it leaves scope, so every throw in readWholeFile after open still
// releases it. A negative value is held but never closed, and copying is deleted so no descriptor
// is closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// If absolute() fails it returns an empty path and the name falls back to the path as given;
// otherwise, for example, "../a.png" from /tmp/x becomes "/tmp/a.png".
std::string describeFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return (absolute.empty() ? path : absolute.lexically_normal()).string();
}

// Only a missing file or a missing directory on the way maps to FileNotFoundError; every other
// errno becomes IoError with the system's text.
[[noreturn]] void throwUnreadable(const std::string& name, int error)
{
    if (error == ENOENT || error == ENOTDIR)
        throw FileNotFoundError("Nie znaleziono pliku '" + name + "'.");
    throw IoError("Nie można odczytać pliku obrazu '" + name + "': " + systemErrorText(error) + ".");
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, const std::string& name)
{
    // Non-blocking, so that naming a pipe fails below instead of waiting
    // for a writer; reading a regular file is unaffected.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throwUnreadable(name, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throwUnreadable(name, errno);
    // Also refuses directories, pipes and devices before their st_size is used as a length.
    if (!S_ISREG(status.st_mode))
        throw IoError("Nie można odczytać pliku obrazu '" + name + "': to nie jest zwykły plik.");
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > kMaxFileBytes)
        throw IoError("Nie można odczytać pliku obrazu '" + name + "': jest większy niż " +
                      std::to_string(kMaxFileBytes >> 20) + " MiB.");

    // The buffer is sized from fstat, so a file that grows during the read is read only up to that
    // size. resize below trims it when the file shrank.
    std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(file.get(), content.data() + done, content.size() - done);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwUnreadable(name, errno);
        if (n == 0)
            break;  // The file shrank while being read; decode what is there.
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return content;
}

template <std::size_t N>
bool startsWith(std::span<const std::uint8_t> data, const std::array<std::uint8_t, N>& signature)
{
    // Data shorter than a signature never matches, so a two-byte input falls through to stb_image.
    return data.size() >= N && std::equal(signature.begin(), signature.end(), data.begin());
}

DecodedImage decode(const DecodeRequest& request)
{
    if (request.data.empty())
        throwUndecodable(request.source, "brak danych");
    if (startsWith(request.data, kJpegSignature))
        return decodeJpeg(request);
    if (startsWith(request.data, kPngSignature))
        return decodePng(request);
    // GIF and BMP have signatures of their own, TGA has none; stb_image
    // tells them apart and refuses everything else.
    return decodeWithStb(request);
}

}  // namespace

void throwUndecodable(const std::string& source, std::string_view reason)
{
    std::string message = "Nie można zdekodować " + source + ": ";
    message.append(reason);
    // message is never empty here. A reason already ending in "." gets no second one.
    if (message.back() != '.')
        message += '.';
    throw Error(std::move(message));
}

void checkImageSize(std::uint64_t width, std::uint64_t height, const DecodeRequest& request)
{
    if (width == 0 || height == 0)
        throwUndecodable(request.source, "obraz nie ma pikseli");
    // A caller's maxPixels can only lower the limit, never raise it. With a limit of 1000, a 40 x
    // 30 image is refused on its product, 1200, although each side fits.
    const std::uint64_t limit = std::min(request.maxPixels, DecodedImage::kMaxPixels);
    if (width > limit || height > limit || width * height > limit)
        throwUndecodable(request.source, "obraz ma " + std::to_string(width) + " x " + std::to_string(height) +
                                             " pikseli, więcej niż dozwolone " + std::to_string(limit));
}

DecodedImage decodeImageFile(const std::filesystem::path& path)
{
    const std::string name = describeFile(path);
    const std::vector<std::uint8_t> content = readWholeFile(path, name);
    return decode({content, "pliku obrazu '" + name + "'"});
}

DecodedImage decodeImage(std::span<const std::uint8_t> data, std::uint64_t maxPixels)
{
    return decode({data, "danych obrazu", maxPixels});
}

}  // namespace sidrel
