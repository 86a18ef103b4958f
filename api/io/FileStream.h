#pragma once

#include "base/Visibility.h"
#include "io/Stream.h"

#include <string>
#include <string_view>

namespace sidrel {

// A file opened by the system itself, unbuffered over its descriptor, which
// it owns (closed with the object, never inherited by child processes).
// Opening failures are IoError (FileNotFoundError for a missing file) with
// the name in the message.
class SIDREL_CXX_API FileStream final : public Stream {
public:
    // An existing file, for reading only.
    static FileStream OpenRead(std::string_view path);
    // A file for reading and writing, created when missing and emptied when
    // it exists.
    static FileStream Create(std::string_view path);
    // Takes over a descriptor opened elsewhere; `name` stands for the file
    // in failure messages.
    static FileStream FromDescriptor(int descriptor, std::string name, bool writable) noexcept;

    // No file: closed.
    FileStream() noexcept = default;
    FileStream(FileStream&& other) noexcept;
    FileStream& operator=(FileStream&& other) noexcept;
    ~FileStream() override;

    bool CanRead() const override { return descriptor_ >= 0; }
    bool CanSeek() const override { return descriptor_ >= 0; }
    bool CanWrite() const override { return descriptor_ >= 0 && writable_; }
    std::int64_t Length() const override;
    std::int64_t Position() const override;
    void SetPosition(std::int64_t position) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t length) override;
    // Nothing is buffered, so there is nothing to flush.
    void Flush() override;
    // Waits until the device holds everything written; a write error it
    // reports only now (a full quota on a network file system, a failing
    // disk) is an IoError.
    void Sync();
    std::size_t Read(std::span<char> buffer) override;
    void Write(std::string_view bytes) override;
    // A write error that the system reports only when the file is closed is
    // an IoError; the stream is closed all the same.
    void Close() override;

    const std::string& Name() const noexcept { return path_; }
    // For what the stream does not offer itself (permissions); the stream
    // keeps it and closes it. -1 once closed.
    int descriptor() const noexcept { return descriptor_; }

private:
    FileStream(int descriptor, std::string path, bool writable) noexcept;
    void requireOpen() const;
    void requireWritable() const;
    // Closes without a word; for destruction and replacement.
    void release() noexcept;
    [[noreturn]] void throwLastError(const char* operation) const;

    int descriptor_ = -1;
    std::string path_;
    bool writable_ = false;
};

}  // namespace sidrel
