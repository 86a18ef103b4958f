#include "trustedprofile/TrustedProfileSignerCore.h"

namespace sidrel::TrustedProfile {

SignerCore::SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
                       std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, fileNameToSign, fileNameSigned, contentType),
      client_(std::make_unique<ServiceClient>(streamToSign().Content(), AttachmentFileName(), static_cast<DownloadSink&>(*this)))
{
}

SignerCore::SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
                       std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType)
    : SignerCoreBase(parameters, streamToSign, streamSigned, attachmentFileName, contentType),
      client_(std::make_unique<ServiceClient>(this->streamToSign().Content(), AttachmentFileName(), static_cast<DownloadSink&>(*this)))
{
}

SignerCore::~SignerCore() = default;

void SignerCore::reset()
{
    streamSigned().SetLength(0);
    streamSigned().SetPosition(0);
}

void SignerCore::write(const char* data, std::size_t size)
{
    streamSigned().Write(std::string_view(data, size));
}

void SignerCore::markKept()
{
    streamSigned().Flush();
    setFileNameToDelete(std::string());
}

}  // namespace sidrel::TrustedProfile
