#pragma once

#include "base/Visibility.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"
#include "reading/SignaturesInfo.h"
#include "signing/ContentType.h"

#include <string>
#include <string_view>

namespace sidrel {

// The input of a signing core: an in-memory copy of the document to sign,
// a read-only seekable stream over it, and the signatures the document
// already carries, read once at construction.
class SIDREL_CXX_API SignaturesReader final : public Stream {
public:
    // Copies `source` from its current position to its end (neither
    // rewinding nor closing it; its failures pass unchanged), initialises
    // the PDF layer once per process, then lists the signatures: Xml and
    // Pdf are read, any other value lists nothing. A failure of that reading
    // becomes SignerException "Podczas analizowania podpisywanej treści
    // napotkano problem!" wrapping it. Ends at position 0.
    SignaturesReader(Stream& source, sidrel::ContentType contentType);
    ~SignaturesReader() override;

    sidrel::ContentType ContentType() const noexcept { return contentType_; }
    const SignaturesInfo& Signatures() const noexcept { return signatures_; }

    // The whole copy, whatever the position; empty after Close.
    std::string_view Content() const noexcept { return content_; }

    // A read-only stream over the copy: writing is refused (NotSupportedError).
    bool CanRead() const override { return view_.CanRead(); }
    bool CanSeek() const override { return view_.CanSeek(); }
    bool CanWrite() const override { return false; }
    std::int64_t Length() const override { return view_.Length(); }
    std::int64_t Position() const override { return view_.Position(); }
    void SetPosition(std::int64_t position) override { view_.SetPosition(position); }
    void Flush() override { view_.Flush(); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return view_.Seek(offset, origin); }
    void SetLength(std::int64_t length) override { view_.SetLength(length); }
    std::size_t Read(std::span<char> buffer) override { return view_.Read(buffer); }
    void Write(std::string_view bytes) override { view_.Write(bytes); }
    // Releases the copy; the list stays.
    void Close() override;

    static constexpr std::string_view kScanFailureMessage = "Podczas analizowania podpisywanej treści napotkano problem!";

private:
    void scan();

    std::string content_;
    ReadOnlyMemoryStream view_;
    sidrel::ContentType contentType_;
    SignaturesInfo signatures_;
};

}  // namespace sidrel
