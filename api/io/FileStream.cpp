/*
 * Implements FileStream directly over a POSIX descriptor, with no buffer of its own, retrying
 * calls interrupted by EINTR. Opening goes through openFile, which adds O_CLOEXEC and refuses
 * folders. Write, fsync and close go through FileCalls::current(), so an Override can make them
 * fail; open, read, lseek, fstat and ftruncate call the system directly. A descriptor of -1 marks
 * the stream closed. A move hands the descriptor over and leaves -1 behind, and release() closes
 * silently.
 */
#include "io/FileStream.h"

#include "base/Error.h"
#include "base/SystemErrorText.h"
#include "io/FileCalls.h"
#include "io/FileErrors.h"
#include "io/StreamChecks.h"

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sidrel {
namespace {

int openFile(const std::string& path, int flags, bool creating)
{
    int descriptor = -1;
    do {
        // When a file is created, the umask narrows the 0666 mode.
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        throwOpenError(errno, path, creating);
    struct stat status {};
    // Opening a folder read-only succeeds, so a folder is caught here and gets the same message as
    // EISDIR. If fstat itself fails, the descriptor is kept.
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw IoError("Brak dostępu do ścieżki '" + path + "'.");
    }
    return descriptor;
}

}  // namespace

FileStream::FileStream(int descriptor, std::string path, bool writable) noexcept
    : descriptor_(descriptor), path_(std::move(path)), writable_(writable)
{
}

FileStream FileStream::OpenRead(std::string_view path)
{
    std::string name(path);
    const int descriptor = openFile(name, O_RDONLY, false);
    return FileStream(descriptor, std::move(name), false);
}

FileStream FileStream::Create(std::string_view path)
{
    std::string name(path);
    const int descriptor = openFile(name, O_RDWR | O_CREAT | O_TRUNC, true);
    return FileStream(descriptor, std::move(name), true);
}

FileStream FileStream::FromDescriptor(int descriptor, std::string name, bool writable) noexcept
{
    return FileStream(descriptor, std::move(name), writable);
}

// The moved-from stream gets -1, so its destructor closes nothing.
FileStream::FileStream(FileStream&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)), writable_(other.writable_)
{
}

FileStream& FileStream::operator=(FileStream&& other) noexcept
{
    if (this != &other) {
        // The old descriptor is closed silently so the assignment cannot throw. Self-assignment is
        // skipped because it would close the descriptor being kept.
        release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
        writable_ = other.writable_;
    }
    return *this;
}

FileStream::~FileStream()
{
    release();
}

void FileStream::requireOpen() const
{
    if (descriptor_ < 0)
        streams::throwClosed();
}

void FileStream::requireWritable() const
{
    requireOpen();
    if (!writable_)
        streams::throwNotSupported("writing");
}

void FileStream::throwLastError(const char* operation) const
{
    // errno is saved first because building the message can change it.
    const int error = errno;
    throw IoError("Operacja " + std::string(operation) + " na pliku '" + path_ + "' nie powiodła się: " +
                  systemErrorText(error) + ".");
}

std::int64_t FileStream::Length() const
{
    requireOpen();
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        throwLastError("fstat");
    return static_cast<std::int64_t>(status.st_size);
}

std::int64_t FileStream::Position() const
{
    requireOpen();
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0)
        throwLastError("lseek");
    return static_cast<std::int64_t>(position);
}

void FileStream::SetPosition(std::int64_t position)
{
    requireOpen();
    streams::requireNonNegative(position, "value");
    if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0)
        throwLastError("lseek");
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    requireOpen();
    const std::int64_t target = streams::seekTarget(offset, origin, Position(), Length());
    SetPosition(target);
    return target;
}

void FileStream::SetLength(std::int64_t length)
{
    requireWritable();
    streams::requireNonNegative(length, "value");
    // The position is read before truncating so that a position past the new end can be moved
    // back. At position 500, SetLength(100) leaves it at 100, while growing the file leaves the
    // position unchanged.
    const std::int64_t position = Position();
    int result = 0;
    do {
        result = ::ftruncate(descriptor_, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throwLastError("ftruncate");
    if (position > length)
        SetPosition(length);
}

void FileStream::Flush()
{
    requireOpen();
}

void FileStream::Sync()
{
    requireOpen();
    int result = 0;
    do {
        // This goes through FileCalls so a test can make a late write error appear here.
        result = FileCalls::current().fsync(descriptor_);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        throwLastError("fsync");
}

std::size_t FileStream::Read(std::span<char> buffer)
{
    requireOpen();
    for (;;) {
        // A short read is returned as it comes. A result of 0 means end of file, or an empty
        // buffer.
        const ssize_t read = ::read(descriptor_, buffer.data(), buffer.size());
        if (read >= 0)
            return static_cast<std::size_t>(read);
        if (errno != EINTR)
            throwLastError("read");
    }
}

void FileStream::Write(std::string_view bytes)
{
    requireWritable();
    while (!bytes.empty()) {
        // write may accept fewer bytes than asked. With 10 bytes and a result of 4, the remaining
        // 6 go in the next pass.
        const ssize_t written = FileCalls::current().write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throwLastError("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FileStream::Close()
{
    if (descriptor_ < 0)
        return;
    // The descriptor is gone whatever close() says, also after EINTR: trying
    // again could close another file's.
    const int result = FileCalls::current().close(std::exchange(descriptor_, -1));
    // EINTR does not count as a failure. Any other error throws while the stream is already
    // closed.
    if (result != 0 && errno != EINTR)
        throwLastError("close");
}

void FileStream::release() noexcept
{
    // The result is ignored, since a destructor or a move assignment has no one to report to.
    if (descriptor_ >= 0)
        FileCalls::current().close(std::exchange(descriptor_, -1));
}

}  // namespace sidrel
