#pragma once

#include "base/Visibility.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sidrel {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

// A byte stream: what a signing core reads its input from and writes the
// signed document to. Positions and lengths are byte counts. An operation a
// stream does not offer fails with NotSupportedError (see the Can...
// queries); a negative position or length is an ArgumentError; any use of a
// closed stream but Close itself is an InvalidOperationError. Whoever
// created a stream owns it and closes it.
class SIDREL_CXX_API Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;

    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    // A position beyond the end is allowed: reading there gives nothing,
    // writing there first fills the gap with zero bytes.
    virtual void SetPosition(std::int64_t position) = 0;
    // The new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Cuts or extends (with zero bytes) to `length`; the position stays
    // unless it lay beyond the new end, where it moves to the end.
    virtual void SetLength(std::int64_t length) = 0;
    virtual void Flush() = 0;

    // Reads up to buffer.size() bytes at the position and moves past them;
    // returns how many were read, 0 only at the end.
    virtual std::size_t Read(std::span<char> buffer) = 0;
    // Writes all of `bytes` at the position and moves past them.
    virtual void Write(std::string_view bytes) = 0;

    // Releases what the stream holds. Closing again does nothing.
    virtual void Close() = 0;

    // Everything from the position to the end; the position ends there.
    std::string ReadToEnd();
    // Copies everything from the position to the end into `destination`.
    void CopyTo(Stream& destination);
};

}  // namespace sidrel
