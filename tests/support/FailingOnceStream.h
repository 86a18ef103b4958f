#pragma once

#include "base/Error.h"
#include "io/MemoryStream.h"

#include <string>

namespace sidrel::test {

// An output over a caller's buffer whose first write stores half of the
// bytes and then fails, as a full disk does; later writes go through.
class FailingOnceStream final : public Stream {
public:
    explicit FailingOnceStream(std::string* buffer) : inner_(buffer) {}

    bool CanRead() const override { return inner_.CanRead(); }
    bool CanSeek() const override { return inner_.CanSeek(); }
    bool CanWrite() const override { return inner_.CanWrite(); }
    std::int64_t Length() const override { return inner_.Length(); }
    std::int64_t Position() const override { return inner_.Position(); }
    void SetPosition(std::int64_t position) override { inner_.SetPosition(position); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return inner_.Seek(offset, origin); }
    void SetLength(std::int64_t length) override { inner_.SetLength(length); }
    void Flush() override { inner_.Flush(); }
    std::size_t Read(std::span<char> buffer) override { return inner_.Read(buffer); }
    void Write(std::string_view bytes) override
    {
        if (failed_) {
            inner_.Write(bytes);
            return;
        }
        failed_ = true;
        inner_.Write(bytes.substr(0, bytes.size() / 2));
        throw IoError("No space left on device");
    }
    void Close() override { inner_.Close(); }

private:
    MemoryStream inner_;
    bool failed_ = false;
};

}  // namespace sidrel::test
