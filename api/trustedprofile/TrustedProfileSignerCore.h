#pragma once

#include "base/Visibility.h"
#include "signing/SignerCoreBase.h"
#include "trustedprofile/DownloadSink.h"
#include "trustedprofile/ServiceClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::TrustedProfile {

// The Trusted Profile core: carries the input through the government's
// online signing service (see ServiceClient). The browser dialog calls
// SendFile() once, lets the user sign on the service's pages sharing
// SessionCookies(), then calls ReceiveFile(), which downloads the signed
// document into the output. The parameters are not read.
class SIDREL_CXX_API SignerCore final : public SignerCoreBase, private DownloadSink {
public:
    SignerCore(Parameters& parameters, std::optional<std::string_view> fileNameToSign,
               std::optional<std::string_view> fileNameSigned, sidrel::ContentType contentType);
    SignerCore(Parameters& parameters, Stream* streamToSign, Stream* streamSigned,
               std::optional<std::string_view> attachmentFileName, sidrel::ContentType contentType);
    ~SignerCore() override;

    const std::string& UserAgent() const noexcept { return client_->UserAgent(); }
    CookieJar* SessionCookies() noexcept { return client_->SessionCookies(); }
    const std::optional<std::string>& SendFileMessage() const noexcept { return client_->SendFileMessage(); }
    const std::optional<std::string>& ReceiveFileMessage() const noexcept { return client_->ReceiveFileMessage(); }
    std::int32_t CommunicationTimeout() const noexcept { return client_->CommunicationTimeout(); }
    void setCommunicationTimeout(std::int32_t milliseconds) { client_->setCommunicationTimeout(milliseconds); }

    void setTransferWaiter(HttpRequest::TransferWaiter waiter) { client_->setTransferWaiter(std::move(waiter)); }

    bool SendFile() { return client_->SendFile(); }
    bool ReceiveFile() { return client_->ReceiveFile(); }

private:
    // The download goes straight into the output.
    void reset() override;
    void write(const char* data, std::size_t size) override;
    void checkWhole() override;
    void markKept() override;

    std::unique_ptr<ServiceClient> client_;
    // Where the downloaded document begins in the output.
    std::int64_t downloadStart_ = 0;
    // The download as written to the output, for the check that it is a
    // whole document of the content type.
    std::string downloaded_;
};

}  // namespace sidrel::TrustedProfile
