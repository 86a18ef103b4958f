/*
 * Implements two in-memory streams that share readAt for reading. MemoryStream writes into a
 * std::string reached through buffer_, which points either at its own own_ or at a caller's
 * string. Its position may lie past the end, where a read gives 0 and a write first pads with zero
 * bytes. ReadOnlyMemoryStream reads a string_view and refuses writing and resizing. Both mark
 * closing with open_, and every operation here except the constructors and Close checks open_
 * first.
 */
#include "io/MemoryStream.h"

#include "io/StreamChecks.h"

#include <algorithm>
#include <cstring>

namespace sidrel {
namespace {

std::size_t readAt(std::string_view bytes, std::int64_t& position, std::span<char> buffer)
{
    // This also covers a position set past the end by SetPosition or Seek. Those refuse negatives,
    // so the cast below keeps the value.
    if (position >= static_cast<std::int64_t>(bytes.size()))
        return 0;
    const auto offset = static_cast<std::size_t>(position);
    // With 10 bytes, position 7 and a buffer of 5, count is 3 and the position becomes 10.
    const std::size_t count = std::min(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    position += static_cast<std::int64_t>(count);
    return count;
}

}  // namespace

MemoryStream::MemoryStream() : buffer_(&own_) {}

MemoryStream::MemoryStream(std::string content) : own_(std::move(content)), buffer_(&own_) {}

MemoryStream::MemoryStream(std::string* buffer) : buffer_(buffer)
{
    // A null buffer is refused because every operation dereferences buffer_.
    if (!buffer)
        throw ArgumentNullError("buffer");
}

MemoryStream::~MemoryStream() = default;

void MemoryStream::requireOpen() const
{
    if (!open_)
        streams::throwClosed();
}

std::int64_t MemoryStream::Length() const
{
    requireOpen();
    return static_cast<std::int64_t>(buffer_->size());
}

std::int64_t MemoryStream::Position() const
{
    requireOpen();
    return position_;
}

void MemoryStream::SetPosition(std::int64_t position)
{
    requireOpen();
    streams::requireNonNegative(position, "value");
    position_ = position;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    requireOpen();
    position_ = streams::seekTarget(offset, origin, position_, static_cast<std::int64_t>(buffer_->size()));
    return position_;
}

void MemoryStream::SetLength(std::int64_t length)
{
    requireOpen();
    streams::requireNonNegative(length, "value");
    // Growing pads with zero bytes. Shrinking pulls the position back to the new end.
    buffer_->resize(static_cast<std::size_t>(length));
    position_ = std::min(position_, length);
}

void MemoryStream::Flush()
{
    requireOpen();
}

std::size_t MemoryStream::Read(std::span<char> buffer)
{
    requireOpen();
    return readAt(*buffer_, position_, buffer);
}

void MemoryStream::Write(std::string_view bytes)
{
    requireOpen();
    const auto offset = static_cast<std::size_t>(position_);
    // Writing past the end first fills the gap with zero bytes. With a length of 4 and position 6,
    // the buffer grows to 6.
    if (offset > buffer_->size())
        buffer_->resize(offset);
    // Existing bytes are overwritten and the rest is appended. For "abcdef" at position 4, writing
    // "XYZ" gives overlap 2, the result "abcdXYZ" and position 7.
    const std::size_t overlap = std::min(bytes.size(), buffer_->size() - offset);
    buffer_->replace(offset, overlap, bytes);
    position_ += static_cast<std::int64_t>(bytes.size());
}

void MemoryStream::Close()
{
    // The bytes stay in the buffer for buffer() to read.
    open_ = false;
}

ReadOnlyMemoryStream::~ReadOnlyMemoryStream() = default;

void ReadOnlyMemoryStream::requireOpen() const
{
    if (!open_)
        streams::throwClosed();
}

std::int64_t ReadOnlyMemoryStream::Length() const
{
    requireOpen();
    return static_cast<std::int64_t>(bytes_.size());
}

std::int64_t ReadOnlyMemoryStream::Position() const
{
    requireOpen();
    return position_;
}

void ReadOnlyMemoryStream::SetPosition(std::int64_t position)
{
    requireOpen();
    streams::requireNonNegative(position, "value");
    position_ = position;
}

std::int64_t ReadOnlyMemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    requireOpen();
    position_ = streams::seekTarget(offset, origin, position_, static_cast<std::int64_t>(bytes_.size()));
    return position_;
}

void ReadOnlyMemoryStream::SetLength(std::int64_t)
{
    // The open check comes first, so a closed stream reports being closed rather than not
    // supporting writes.
    requireOpen();
    streams::throwNotSupported("writing");
}

void ReadOnlyMemoryStream::Flush()
{
    requireOpen();
}

std::size_t ReadOnlyMemoryStream::Read(std::span<char> buffer)
{
    requireOpen();
    return readAt(bytes_, position_, buffer);
}

void ReadOnlyMemoryStream::Write(std::string_view)
{
    requireOpen();
    streams::throwNotSupported("writing");
}

void ReadOnlyMemoryStream::Close()
{
    open_ = false;
    // The view of the caller's bytes is dropped when closing.
    bytes_ = {};
}

std::string_view ReadOnlyMemoryStream::bytes() const
{
    requireOpen();
    return bytes_;
}

}  // namespace sidrel
