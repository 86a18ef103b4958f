/*
 * Drives one document through the Trusted Profile online signer as six HTTP steps sharing one
 * cookie jar. SendFile runs session start, upload and upload check. ReceiveFile runs
 * signed-document validation, address lookup and download. Each chain stops at the first step that
 * returns false and leaves its reason in the matching message. Every request is built by prepare
 * with the client's time-out, waiter and User-Agent, and request collects a body only from a 200
 * JSON reply. InitializeSession must run first: it creates the jar the other steps send and clears
 * the address that GetFileAddress later sets for DownloadFile.
 */
#include "trustedprofile/ServiceClient.h"

#include "base/Error.h"
#include "net/HttpStatusName.h"
#include "net/JsonReply.h"
#include "net/Uri.h"
#include "trustedprofile/Response.h"
#include "trustedprofile/UploadForm.h"

#include <charconv>

namespace sidrel::TrustedProfile {
namespace {

constexpr std::string_view contentTypeREST = "application/json";
constexpr std::string_view contentTypeAny = "*/*";

// "{0} {1}": the status's name and the reason phrase the server sent.
std::string statusText(const HttpReply& reply)
{
    // For a 404 with the phrase "Not Found", the result is the status's name from httpStatusName,
    // then a space, then "Not Found".
    return httpStatusName(reply.status) + " " + reply.reasonPhrase;
}

// Ends a download whose document grows past the limit.
struct SignedDocumentTooLarge {};

// The body length a reply declares; none when it declares none we can read.
std::optional<std::uint64_t> declaredLength(const HttpReply& reply)
{
    // A missing header, a non-number, trailing characters, or a value too big for 64 bits all give
    // nothing, so the download falls back to counting bytes.
    const auto header = reply.header("Content-Length");
    if (!header)
        return std::nullopt;
    const char* end = header->data() + header->size();
    std::uint64_t length = 0;
    const auto [stop, error] = std::from_chars(header->data(), end, length);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return length;
}

std::string wrongTypeText(const HttpReply& reply)
{
    return "Zdalny system zwrócił odpowiedź złego typu (" + reply.header("Content-Type").value_or("") + ").";
}

}  // namespace

ServiceClient::ServiceClient(std::string_view document, std::string attachmentFileName, DownloadSink& output)
    : document_(document),
      attachmentFileName_(std::move(attachmentFileName)),
      output_(output),
      addresses_(ServiceAddresses::fromEnvironment())
{
}

ServiceClient::~ServiceClient() = default;

void ServiceClient::setCommunicationTimeout(std::int32_t milliseconds)
{
    // Only -1 stands for no limit; -2 and below are refused, and 0 is kept as given.
    if (milliseconds < -1)
        throw ArgumentError("Limit czasu komunikacji musi wynosić co najmniej -1 ms (bez limitu), podano " +
                            std::to_string(milliseconds) + ".");
    communicationTimeout_ = milliseconds;
}

bool ServiceClient::SendFile()
{
    // Reset before the steps, so a step that throws leaves "" rather than the previous call's
    // reason; && stops at the first step that returns false.
    sendFileMessage_ = "";
    return InitializeSession() && UploadFile() && ValidateUploadedFile();
}

bool ServiceClient::ReceiveFile()
{
    receiveFileMessage_ = "";
    return ValidateSignedFile() && GetFileAddress() && DownloadFile();
}

std::uint64_t ServiceClient::MaxSignedDocumentSize() const noexcept
{
    // A 1,000,000-byte document allows 2,000,000 + 8,388,608 = 10,388,608 bytes.
    return 2 * static_cast<std::uint64_t>(document_.size()) + kSignatureAllowance;
}

HttpRequest ServiceClient::prepare(const std::string& method, const std::string& url, std::string_view accept,
                                   const std::string& referer) const
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.userAgent = userAgent_;
    request.accept = accept;
    request.referer = referer;
    request.timeout = std::chrono::milliseconds(communicationTimeout_);
    request.waitFor = transferWaiter_;
    return request;
}

ServiceClient::Reply ServiceClient::request(const std::string& method, const std::string& url,
                                            std::string_view accept, const std::string& referer, Body body,
                                            std::string_view payload, const std::string& contentType)
{
    Reply reply;
    HttpRequest request = prepare(method, url, accept, referer);
    request.body = payload;
    request.contentType = contentType;
    if (body == Body::Read)
        // Only a successful JSON reply is decoded; any other is judged by its head alone.
        request.bodyFor = [&reply](const HttpReply& head) -> HttpRequest::BodyReceiver {
            if (head.status != 200 || !head.ContentTypeIs(contentTypeREST))
                return {};
            return gatherJsonReply(reply.body);
        };
    reply.head = http_.send(request, sessionCookies_.get());
    return reply;
}

bool ServiceClient::InitializeSession()
{
    // Each session starts from an empty jar, dropping the cookies of any earlier run; the browser
    // dialog later adds its own cookies to this jar.
    sessionCookies_ = std::make_unique<CookieJar>();
    downloadFileAddress_.clear();
    const Reply reply = request("GET", addresses_.InitializeUrl, contentTypeAny, addresses_.DownloadFilePageUrl,
                                Body::Skip);
    if (reply.head.status == 200)
        return true;
    sendFileMessage_ = "Rozpoczęcie sesji wysyłania pliku do podpisania, nie powiodło się!\n" + statusText(reply.head);
    return false;
}

bool ServiceClient::UploadFile()
{
    const std::string first = "Wysyłanie pliku do podpisania, nie powiodło się!\n";
    // The multipart boundary is derived from the current local clock ticks, so it changes between
    // uploads.
    const std::string boundary =
        UploadForm::boundary(UploadForm::localTicks(std::chrono::system_clock::now()));
    const std::string form = UploadForm::body(document_, attachmentFileName_, boundary);
    const Reply reply = request("POST", addresses_.UploadFileUrl, contentTypeREST, addresses_.FormsAppSignerPageUrl,
                                Body::Read, form, UploadForm::contentType(boundary));
    if (reply.head.status != 200) {
        sendFileMessage_ = first + statusText(reply.head);
        return false;
    }
    if (!reply.head.ContentTypeIs(contentTypeREST)) {
        sendFileMessage_ = first + wrongTypeText(reply.head);
        return false;
    }
    // Status and content type are checked first, so the body parsed here is the JSON that request
    // collected. A body that is not an object yields no UploadFile, and the message is then just
    // the first line.
    const auto upload = Response::UploadFile::fromJson(parseJsonReply(reply.body));
    if (upload && upload->IsOK())
        return true;
    sendFileMessage_ = first + (upload ? upload->ErrorMessage() : std::string());
    return false;
}

bool ServiceClient::ValidateUploadedFile()
{
    const Reply reply = request("GET", addresses_.ValidateFileUrl, contentTypeREST, addresses_.FormsAppSignerPageUrl,
                                Body::Skip);
    // 204 No Content is accepted as well; this step reads no body.
    if (reply.head.status == 200 || reply.head.status == 204)
        return true;
    sendFileMessage_ = "Walidacja wysłanego pliku do podpisania, nie powiodło się!\n" + statusText(reply.head);
    return false;
}

bool ServiceClient::ValidateSignedFile()
{
    const std::string first = "Walidacja podpisanego pliku nie powiodła się!\n";
    const Reply reply = request("GET", addresses_.ValidateSignedFileUrl, contentTypeREST,
                                addresses_.DownloadFilePageUrl, Body::Read);
    if (reply.head.status != 200) {
        receiveFileMessage_ = first + statusText(reply.head);
        return false;
    }
    if (!reply.head.ContentTypeIs(contentTypeREST)) {
        receiveFileMessage_ = first + wrongTypeText(reply.head);
        return false;
    }
    const auto items = Response::ValidSignedItem::listFromJson(parseJsonReply(reply.body));
    if (!items) {
        receiveFileMessage_ = first;
        return false;
    }
    std::string message;
    // Only refused signatures are numbered: good, bad, bad yields "Podpis(1), ..." and "Podpis(2),
    // ..." on separate lines. An empty or all-good list passes.
    int bad = 0;
    for (const auto& item : *items) {
        if (item.IsGood())
            continue;
        if (!message.empty())
            message += "\n";
        message += "Podpis(" + std::to_string(++bad) + "), " + item.Text();
    }
    if (message.empty())
        return true;
    receiveFileMessage_ = first + message;
    return false;
}

bool ServiceClient::GetFileAddress()
{
    const Reply reply = request("GET", addresses_.GetFileAddressUrl, contentTypeREST, addresses_.DownloadFilePageUrl,
                                Body::Read);
    if (reply.head.status != 200) {
        receiveFileMessage_ = "Pobieranie adresu podpisanego pliku nie powiodło się!!\n" + statusText(reply.head);
        return false;
    }
    const std::string first = "Pobieranie adresu podpisanego pliku nie powiodło się!\n";
    if (!reply.head.ContentTypeIs(contentTypeREST)) {
        receiveFileMessage_ = first + wrongTypeText(reply.head);
        return false;
    }
    const auto address = Response::FileAddress::fromJson(parseJsonReply(reply.body));
    if (!address || address->Url.empty()) {
        receiveFileMessage_ = first + "System zdalny zamiast adresu podpisanego pliku, nic nie zwrócił!";
        return false;
    }
    // Uri::parse throws UriFormatError when the address is not absolute; its text form becomes the
    // target of DownloadFile.
    downloadFileAddress_ = Uri::parse(address->Url).text();
    return true;
}

bool ServiceClient::DownloadFile()
{
    const std::string first = "Pobieranie podpisanego pliku nie powiodło się!\n";
    const std::uint64_t limit = MaxSignedDocumentSize();
    // writing becomes true once the sink has been reset for this download, so the error paths wipe
    // the output only when it was touched.
    bool writing = false;
    std::uint64_t received = 0;
    HttpRequest request = prepare("GET", downloadFileAddress_, contentTypeAny, addresses_.DownloadFilePageUrl);
    // The document goes to the output as it arrives, never past the limit.
    request.bodyFor = [this, &writing, &received, limit](const HttpReply& head) -> HttpRequest::BodyReceiver {
        if (head.status != 200)
            return {};
        // A declared length over the limit stops the download before any byte is written. A
        // missing or unreadable length counts as 0 and leaves the check to the running total.
        if (declaredLength(head).value_or(0) > limit)
            throw SignedDocumentTooLarge{};
        writing = true;
        output_.reset();
        return [this, &received, limit](std::string_view piece) {
            received += piece.size();
            // With a 10,388,608-byte limit, pieces are written until the running total first
            // exceeds it; the piece that crosses the limit is not written.
            if (received > limit)
                throw SignedDocumentTooLarge{};
            output_.write(piece.data(), piece.size());
        };
    };
    HttpReply reply;
    try {
        reply = http_.send(request, sessionCookies_.get());
    } catch (const SignedDocumentTooLarge&) {
        if (writing)
            output_.reset();
        receiveFileMessage_ = first + "Podpisany dokument przekracza dopuszczalny rozmiar " + std::to_string(limit) +
                              " bajtów (dwukrotność rozmiaru wysłanego dokumentu i " +
                              std::to_string(kSignatureAllowance >> 20) + " MiB na podpis).";
        return false;
    } catch (...) {
        // A download that broke off leaves nothing half-written behind.
        if (writing)
            output_.reset();
        throw;
    }
    // A non-200 head got no receiver, so nothing of its body went to the output.
    if (reply.status != 200) {
        receiveFileMessage_ = first + statusText(reply);
        return false;
    }
    try {
        // checkWhole runs only after a 200 transfer. A partial document is wiped before its
        // HttpError goes on, and markKept is reached only for a whole one.
        output_.checkWhole();
    } catch (...) {
        output_.reset();
        throw;
    }
    output_.markKept();
    return true;
}

}  // namespace sidrel::TrustedProfile
