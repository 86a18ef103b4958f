#include "trustedprofile/TrustedProfileSignerCore.h"

#include "base/Error.h"
#include "trustedprofile/WholeDocument.h"

namespace sidrel::TrustedProfile {
namespace {

// Where the download goes in the output: the caller's position in the
// stream form (bytes before it are the caller's), the start of the new file
// in the file form.
std::int64_t startOf(const Stream& output)
{
    return output.CanSeek() ? output.Position() : 0;
}

}  // namespace

SignerCore::SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
                       std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, fileNameToSign, fileNameSigned, contentType),
      client_(std::make_unique<ServiceClient>(streamToSign().Content(), AttachmentFileName(),
                                              static_cast<DownloadSink&>(*this))),
      downloadStart_(startOf(streamSigned()))
{
}

SignerCore::SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
                       std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, streamToSign, streamSigned, attachmentFileName, contentType),
      client_(std::make_unique<ServiceClient>(this->streamToSign().Content(), AttachmentFileName(),
                                              static_cast<DownloadSink&>(*this))),
      downloadStart_(startOf(this->streamSigned()))
{
}

SignerCore::~SignerCore() = default;

void SignerCore::reset()
{
    downloaded_.clear();
    // A stream that cannot seek has nothing written yet when a download
    // starts, and nothing can be taken back from it when one breaks off.
    if (!streamSigned().CanSeek())
        return;
    streamSigned().SetLength(downloadStart_);
    streamSigned().SetPosition(downloadStart_);
}

void SignerCore::write(const char* data, std::size_t size)
{
    streamSigned().Write(std::string_view(data, size));
    downloaded_.append(data, size);
}

void SignerCore::checkWhole()
{
    if (const auto reason = incompleteDocumentReason(downloaded_, ContentType(), streamToSign().Content()))
        throw HttpError("Pobrany podpisany dokument jest niekompletny: " + *reason);
}

void SignerCore::markKept()
{
    downloaded_ = {};
    completeOutput();
}

}  // namespace sidrel::TrustedProfile
