#pragma once

#include "base/Visibility.h"
#include "io/Stream.h"

#include <string>
#include <string_view>

namespace sidrel {

// A readable, writable, seekable stream in memory. It keeps its bytes in a
// std::string: its own, or one that the caller lends it and keeps owning
// (the output buffer of a signing call). Closing it leaves the bytes where
// they are.
class SIDREL_CXX_API MemoryStream final : public Stream {
public:
    // An empty stream with its own buffer.
    MemoryStream();
    // A stream with its own buffer holding `content`, positioned at 0.
    explicit MemoryStream(std::string content);
    // A stream over the caller's buffer, positioned at 0; the buffer must
    // outlive the stream.
    explicit MemoryStream(std::string* buffer);
    ~MemoryStream() override;

    bool CanRead() const override { return open_; }
    bool CanSeek() const override { return open_; }
    bool CanWrite() const override { return open_; }
    std::int64_t Length() const override;
    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t length) override;
    void Flush() override;
    std::size_t Read(std::span<char> buffer) override;
    void Write(std::string_view bytes) override;
    void Close() override;

    // The bytes, also after Close.
    const std::string& buffer() const noexcept { return *buffer_; }

private:
    void requireOpen() const;

    std::string own_;
    std::string* buffer_;
    std::int64_t position_ = 0;
    bool open_ = true;
};

// A readable, seekable stream over bytes that someone else keeps alive for
// the stream's whole life (a host's input buffer); it copies nothing.
class SIDREL_CXX_API ReadOnlyMemoryStream final : public Stream {
public:
    explicit ReadOnlyMemoryStream(std::string_view bytes) noexcept : bytes_(bytes) {}
    ~ReadOnlyMemoryStream() override;

    bool CanRead() const override { return open_; }
    bool CanSeek() const override { return open_; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() const override;
    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    // Refused: NotSupportedError.
    void SetLength(std::int64_t length) override;
    void Flush() override;
    std::size_t Read(std::span<char> buffer) override;
    // Refused: NotSupportedError.
    void Write(std::string_view bytes) override;
    void Close() override;

    // All the bytes, whatever the position.
    std::string_view bytes() const;

private:
    void requireOpen() const;

    std::string_view bytes_;
    std::int64_t position_ = 0;
    bool open_ = true;
};

}  // namespace sidrel
