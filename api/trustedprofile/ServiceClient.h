#pragma once

#include "base/Visibility.h"
#include "net/CookieJar.h"
#include "net/HttpClient.h"
#include "trustedprofile/DownloadSink.h"
#include "trustedprofile/ServiceAddresses.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sidrel::TrustedProfile {

// The client of the Trusted Profile online signing service: it carries one
// document through the service. SendFile() opens a service session,
// uploads the document and has the service check it; the user then signs
// it on the service's pages in the browser, which shares SessionCookies;
// ReceiveFile() has the service validate the signed document, asks for its
// address and downloads it into the output.
//
// The service host is https://www.gov.pl unless SIDREL_TP_SERVICE_HOST
// names another origin (see ServiceAddresses); the server certificates are
// checked against the system's roots plus SIDREL_CA_FILE (see
// ServerCertificateValidation). Both variables are read at construction.
//
// A refusal that the service states, or an unexpected status below 400,
// makes SendFile() or ReceiveFile() return false with the reason in
// SendFileMessage() or ReceiveFileMessage(). No reply, a time-out, a
// refused server certificate, an address or redirect that is not https, or
// a status of 400 or more throws HttpError; a reply body that is not JSON,
// or a JSON reply longer than kJsonReplyLimit, throws JsonReadError; a
// download address that is not absolute throws UriFormatError; a request
// that the transfer waiter cancels throws TransferCancelledError; a signed
// document that the output refuses as not whole (DownloadSink::checkWhole)
// throws its HttpError, and nothing of it is kept. The message properties
// are left "" then.
//
// A signed document longer than MaxSignedDocumentSize() is refused (false,
// with the reason in ReceiveFileMessage()) before it is all written: at
// once when its reply declares such a length, else as soon as more has
// arrived.
class SIDREL_CXX_API ServiceClient {
public:
    // `document` (the whole input) must outlive the client, and so must `output`.
    ServiceClient(std::string_view document, std::string attachmentFileName, DownloadSink& output);
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // "Tolmek Client ePUAP API", the User-Agent of every request.
    const std::string& UserAgent() const noexcept { return userAgent_; }

    // Absent (null) until the first SendFile(), which starts a new, empty
    // jar each time. Every request sends the cookies that match it and
    // stores those of its replies; the browser dialog adds its own before
    // ReceiveFile().
    CookieJar* SessionCookies() noexcept { return sessionCookies_.get(); }
    const CookieJar* SessionCookies() const noexcept { return sessionCookies_.get(); }

    // Absent before the first call; "" from the start of each call; the
    // reason when the call returned false.
    const std::optional<std::string>& SendFileMessage() const noexcept { return sendFileMessage_; }
    const std::optional<std::string>& ReceiveFileMessage() const noexcept { return receiveFileMessage_; }

    // Time each request has up to its reply headers, and the longest its
    // reply body may then go without a byte, in milliseconds; 10000 after
    // construction; -1 means no limit.
    std::int32_t CommunicationTimeout() const noexcept { return communicationTimeout_; }
    // Throws ArgumentError below -1.
    void setCommunicationTimeout(std::int32_t milliseconds);

    // Waits on each request of the client in the caller's own loop (see
    // HttpRequest::waitFor); returning false cancels the request. None by
    // default: the calls block.
    void setTransferWaiter(HttpRequest::TransferWaiter waiter) { transferWaiter_ = std::move(waiter); }

    // Room for what signing adds to a document: the signature with its
    // certificates, time-stamps and revocation data.
    static constexpr std::uint64_t kSignatureAllowance = 8 << 20;
    // The longest signed document accepted: twice the upload plus
    // kSignatureAllowance. An enveloping XAdES signature carries the
    // document in base64, 4/3 of its size plus line breaks; an enveloped
    // XAdES or a PAdES signature carries it as it is.
    std::uint64_t MaxSignedDocumentSize() const noexcept;

    // Opens the session, uploads the document and has it checked.
    bool SendFile();
    // Validates the signed document, finds its address and downloads it
    // into the output, which is marked as kept on success.
    bool ReceiveFile();

private:
    struct Reply {
        HttpReply head;
        std::string body;
    };
    enum class Body { Skip, Read };

    // A request of the client with its fixed headers, time-out and waiter.
    HttpRequest prepare(const std::string& method, const std::string& url, std::string_view accept,
                        const std::string& referer) const;
    Reply request(const std::string& method, const std::string& url, std::string_view accept,
                  const std::string& referer, Body body, std::string_view payload = {},
                  const std::string& contentType = {});

    // The six steps; each returns false with the message set when it refuses.
    bool InitializeSession();
    bool UploadFile();
    bool ValidateUploadedFile();
    bool ValidateSignedFile();
    bool GetFileAddress();
    bool DownloadFile();

    std::string_view document_;
    std::string attachmentFileName_;
    DownloadSink& output_;
    ServiceAddresses addresses_;
    HttpClient http_;

    std::string userAgent_ = "Tolmek Client ePUAP API";
    std::unique_ptr<CookieJar> sessionCookies_;
    std::optional<std::string> sendFileMessage_;
    std::optional<std::string> receiveFileMessage_;
    std::int32_t communicationTimeout_ = 10000;
    std::string downloadFileAddress_;
    HttpRequest::TransferWaiter transferWaiter_;
};

}  // namespace sidrel::TrustedProfile
