#include "reading/SignaturesReader.h"

#include "io/StreamChecks.h"
#include "kit/SecureBlackBoxHelper.h"
#include "reading/PdfSignatureScan.h"
#include "reading/XmlSignatureScan.h"
#include "signing/SignerException.h"

#include <algorithm>
#include <cstring>

namespace sidrel {

SignaturesReader::SignaturesReader(Stream& source, sidrel::ContentType contentType) : contentType_(contentType)
{
    content_ = source.ReadToEnd();
    SecureBlackBoxHelper::InitializeSigning();
    try {
        scan();
    } catch (...) {
        throw SignerException(std::string(kScanFailureMessage), std::current_exception());
    }
}

SignaturesReader::~SignaturesReader() = default;

void SignaturesReader::scan()
{
    position_ = 0;
    signatures_.entries_.clear();
    switch (contentType_) {
    case sidrel::ContentType::Xml:
        signatures_.entries_ = scanXmlSignatures(content_);
        break;
    case sidrel::ContentType::Pdf:
        signatures_.entries_ = scanPdfSignatures(content_);
        break;
    default:
        break;
    }
    position_ = 0;
}

void SignaturesReader::requireOpen() const
{
    if (!open_)
        streams::throwClosed();
}

std::int64_t SignaturesReader::Length() const
{
    requireOpen();
    return static_cast<std::int64_t>(content_.size());
}

std::int64_t SignaturesReader::Position() const
{
    requireOpen();
    return position_;
}

void SignaturesReader::SetPosition(std::int64_t position)
{
    requireOpen();
    streams::requireNonNegative(position, "value");
    position_ = position;
}

void SignaturesReader::Flush()
{
    requireOpen();
}

std::int64_t SignaturesReader::Seek(std::int64_t offset, SeekOrigin origin)
{
    requireOpen();
    position_ = streams::seekTarget(offset, origin, position_, static_cast<std::int64_t>(content_.size()));
    return position_;
}

void SignaturesReader::SetLength(std::int64_t)
{
    streams::throwNotSupported("writing");
}

std::size_t SignaturesReader::Read(std::span<char> buffer)
{
    requireOpen();
    if (position_ >= static_cast<std::int64_t>(content_.size()))
        return 0;
    const auto offset = static_cast<std::size_t>(position_);
    const std::size_t count = std::min(buffer.size(), content_.size() - offset);
    std::memcpy(buffer.data(), content_.data() + offset, count);
    position_ += static_cast<std::int64_t>(count);
    return count;
}

void SignaturesReader::Write(std::string_view)
{
    streams::throwNotSupported("writing");
}

void SignaturesReader::Close()
{
    open_ = false;
    std::string().swap(content_);
}

}  // namespace sidrel
