#include "net/HttpClient.h"

#include "base/AsciiText.h"
#include "base/Error.h"
#include "net/CloseNotifyWatch.h"
#include "net/CurlHandles.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace sidrel {
namespace {

using SteadyClock = std::chrono::steady_clock;

bool isRedirect(long status)
{
    return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange of a request and its reply, shared with libcurl's callbacks.
struct Exchange {
    const HttpRequest& request;
    HttpReply reply;
    // The final reply's headers are in (interim 1xx replies do not count).
    bool headersComplete = false;
    // We ended the transfer after the headers, on purpose.
    bool stoppedAfterHeaders = false;
    // When the last piece of the reply came in.
    SteadyClock::time_point lastArrival = SteadyClock::now();
    HttpRequest::BodyReceiver receiver;
    std::exception_ptr failure;
    ServerCertificateValidation::Outcome certificate;
    // The server ended the connection with a TLS close_notify.
    bool closeNotifyReceived = false;
};

void startReply(Exchange& exchange, std::string_view statusLine)
{
    // "HTTP/1.1 204 No Content"
    exchange.reply.headers.clear();
    exchange.reply.reasonPhrase.clear();
    exchange.reply.status = 0;
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos)
        return;
    const std::string_view rest = statusLine.substr(space + 1);
    long status = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
        status = status * 10 + (rest[digits++] - '0');
    exchange.reply.status = status;
    if (digits < rest.size() && rest[digits] == ' ')
        exchange.reply.reasonPhrase = rest.substr(digits + 1);
}

// Decides, once the final headers are in, whether the body is read.
bool acceptBody(Exchange& exchange)
{
    const HttpReply& reply = exchange.reply;
    if ((isRedirect(reply.status) && reply.header("Location")) || reply.status >= 400)
        return false;
    if (exchange.request.bodyFor)
        exchange.receiver = exchange.request.bodyFor(reply);
    return static_cast<bool>(exchange.receiver);
}

std::size_t onHeader(char* buffer, std::size_t size, std::size_t count, void* data)
{
    auto& exchange = *static_cast<Exchange*>(data);
    const std::size_t length = size * count;
    exchange.lastArrival = SteadyClock::now();
    try {
        std::string_view line(buffer, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            startReply(exchange, line);
        } else if (line.empty()) {
            if (exchange.reply.status >= 200) {
                exchange.headersComplete = true;
                if (!acceptBody(exchange)) {
                    exchange.stoppedAfterHeaders = true;
                    return 0;
                }
            }
        } else if ((line.front() == ' ' || line.front() == '\t') && !exchange.reply.headers.empty()) {
            auto& value = exchange.reply.headers.back().second;
            value += ' ';
            value += ascii::trim(line);
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            exchange.reply.headers.emplace_back(std::string(ascii::trim(line.substr(0, colon))),
                                                std::string(ascii::trim(line.substr(colon + 1))));
        }
        return length;
    } catch (...) {
        exchange.failure = std::current_exception();
        return 0;
    }
}

std::size_t onBody(char* buffer, std::size_t size, std::size_t count, void* data)
{
    auto& exchange = *static_cast<Exchange*>(data);
    const std::size_t length = size * count;
    exchange.lastArrival = SteadyClock::now();
    try {
        if (exchange.receiver)
            exchange.receiver(std::string_view(buffer, length));
        return length;
    } catch (...) {
        exchange.failure = std::current_exception();
        return 0;
    }
}

// What the TLS set-up of one connection needs.
struct TlsHook {
    const ServerCertificateValidation& validation;
    ServerCertificateValidation::Outcome& outcome;
    bool& closeNotifyReceived;
};

CURLcode onSslContext(CURL*, void* context, void* data)
{
    const auto& hook = *static_cast<TlsHook*>(data);
    hook.validation.install(static_cast<SSL_CTX*>(context), hook.outcome);
    watchForCloseNotify(static_cast<SSL_CTX*>(context), hook.closeNotifyReceived);
    return CURLE_OK;
}

// The reply's body comes in chunks (any Transfer-Encoding naming chunked,
// as libcurl reads it).
bool isChunked(const HttpReply& reply)
{
    for (const auto& [name, value] : reply.headers) {
        if (!ascii::equalsIgnoreCase(name, "Transfer-Encoding"))
            continue;
        std::string_view codings = value;
        while (!codings.empty()) {
            const std::size_t comma = codings.find(',');
            if (ascii::equalsIgnoreCase(ascii::trim(codings.substr(0, comma)), "chunked"))
                return true;
            codings = comma == std::string_view::npos ? std::string_view() : codings.substr(comma + 1);
        }
    }
    return false;
}

// Whether the body just read is shown to be whole. libcurl fails a body
// shorter than the length it took or without its last chunk; a body with
// neither runs until the connection ends, which only the server's
// close_notify tells from a cut.
bool bodyEndShown(CURL* handle, const Exchange& exchange)
{
    if (exchange.reply.status == 204 || exchange.reply.status == 304)
        return true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        return true;
    return isChunked(exchange.reply) || exchange.closeNotifyReceived;
}

template <class T>
void set(CURL* handle, CURLoption option, T value)
{
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
        throw HttpError(std::string("Nie można przygotować żądania HTTP: ") + curl_easy_strerror(code));
}

void append(curl::List& list, const std::string& line)
{
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (!extended)
        throw std::bad_alloc();
    list.release();
    list.reset(extended);
}

std::string transportFailureText(CURLcode code, const Uri& uri, const char* detail)
{
    const std::string reason = *detail ? detail : curl_easy_strerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Nie można rozpoznać nazwy zdalnej: '" + uri.host() + "' (" + reason + ").";
    case CURLE_COULDNT_CONNECT:
        return "Nie można połączyć się z serwerem zdalnym " + uri.host() + " (" + reason + ").";
    default:
        return "Połączenie z serwerem zdalnym " + uri.host() + " nie powiodło się (" + reason + ").";
    }
}

// The transfer of one exchange on a multi handle of its own. A failure
// while it runs (a time-out, one of libcurl's multi interface) ends it and
// is kept for the exchange to throw, so that the caller's loop can drive it.
class ExchangeTransfer final : public HttpTransfer {
public:
    // The longest advance() goes on while data keeps coming.
    static constexpr std::chrono::milliseconds kAdvanceBudget{4};
    // The longest finish() waits on the connection at a time.
    static constexpr std::chrono::milliseconds kPollSlice{1000};

    ExchangeTransfer(CURLM* multi, CURL* easy, const Exchange& exchange, const Uri& uri,
                     SteadyClock::time_point deadline)
        : multi_(multi), easy_(easy), exchange_(exchange), uri_(uri), deadline_(deadline)
    {
    }

    bool advance() override
    {
        const auto until = SteadyClock::now() + kAdvanceBudget;
        while (perform()) {
            int ready = 0;
            if (SteadyClock::now() >= until || curl_multi_wait(multi_, nullptr, 0, 0, &ready) != CURLM_OK ||
                ready == 0)
                return true;
        }
        return false;
    }

    // Runs the transfer to its end, waiting on its connection.
    void finish()
    {
        while (perform())
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min(kPollSlice, timeLeft()).count()), nullptr);
    }

    const std::exception_ptr& failure() const noexcept { return failure_; }

private:
    // One step of libcurl's work; false once the transfer has ended.
    bool perform()
    {
        if (!running_)
            return false;
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi_, &running); code != CURLM_OK) {
            end(HttpError(std::string("Żądanie HTTP nie powiodło się: ") + curl_multi_strerror(code)));
        } else if (!running) {
            running_ = false;
        } else if (timeLeft() <= std::chrono::milliseconds::zero()) {
            end(HttpError("Upłynął limit czasu operacji (" + uri_.host() + ")" +
                          (exchange_.headersComplete ? ": odpowiedź przestała napływać." : ".")));
        }
        return running_;
    }

    // The time-out holds until the final headers; then the body may take
    // its time as long as it keeps coming.
    std::chrono::milliseconds timeLeft() const
    {
        const std::chrono::milliseconds timeout = exchange_.request.timeout;
        if (timeout.count() < 0)
            return std::chrono::milliseconds::max();
        const auto limit = exchange_.headersComplete ? exchange_.lastArrival + timeout : deadline_;
        return std::chrono::ceil<std::chrono::milliseconds>(limit - SteadyClock::now());
    }

    // Ends a failed transfer and lets its connection go at once, whenever
    // the caller's wait returns.
    void end(const HttpError& failure)
    {
        failure_ = std::make_exception_ptr(failure);
        running_ = false;
        curl_multi_remove_handle(multi_, easy_);
    }

    CURLM* multi_;
    CURL* easy_;
    const Exchange& exchange_;
    const Uri& uri_;
    SteadyClock::time_point deadline_;
    bool running_ = true;
    std::exception_ptr failure_;
};

// Runs one exchange: one connection, one request, one final reply.
HttpReply exchangeOnce(const HttpRequest& request, const Uri& uri, const std::string& method, std::string_view body,
                       CookieJar* cookies, SteadyClock::time_point deadline,
                       const ServerCertificateValidation& certificates)
{
    // Everything libcurl points to is declared before the handles, so it outlives them.
    Exchange exchange{request, {}, false, false, SteadyClock::now(), {}, nullptr, {}};
    exchange.certificate.host = uri.host();
    TlsHook tlsHook{certificates, exchange.certificate, exchange.closeNotifyReceived};
    char errorText[CURL_ERROR_SIZE] = {};
    curl::List headers;
    curl::List resolve;

    curl::Easy easy(curl_easy_init());
    curl::Multi multi(curl_multi_init());
    if (!easy || !multi)
        throw std::bad_alloc();
    CURL* handle = easy.get();

    set(handle, CURLOPT_ERRORBUFFER, errorText);
    set(handle, CURLOPT_URL, uri.text().c_str());
    set(handle, CURLOPT_PROTOCOLS_STR, "https");
    set(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(handle, CURLOPT_FOLLOWLOCATION, 0L);
    set(handle, CURLOPT_FORBID_REUSE, 1L);
    set(handle, CURLOPT_FRESH_CONNECT, 1L);
    set(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // libcurl leaves the process's signal handling alone; its sockets use MSG_NOSIGNAL.
    set(handle, CURLOPT_NOSIGNAL, 1L);
    set(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
    // Our verification callback does the whole check (see ServerCertificateValidation).
    set(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    set(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    set(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    set(handle, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
    set(handle, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&tlsHook));
    set(handle, CURLOPT_HEADERFUNCTION, onHeader);
    set(handle, CURLOPT_HEADERDATA, static_cast<void*>(&exchange));
    set(handle, CURLOPT_WRITEFUNCTION, onBody);
    set(handle, CURLOPT_WRITEDATA, static_cast<void*>(&exchange));

    append(headers, "Accept: " + request.accept);
    if (!request.referer.empty())
        append(headers, "Referer: " + request.referer);
    append(headers, "Connection: close");
    if (cookies)
        if (const std::string cookieHeader = cookies->cookieHeader(uri); !cookieHeader.empty())
            append(headers, "Cookie: " + cookieHeader);
    if (method == "POST") {
        append(headers, "Content-Type: " + request.contentType);
        append(headers, "Expect:");
        set(handle, CURLOPT_POST, 1L);
        set(handle, CURLOPT_POSTFIELDS, body.data());
        set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (method == "GET") {
        set(handle, CURLOPT_HTTPGET, 1L);
    } else {
        throw NotSupportedError("Metoda HTTP " + method + " nie jest obsługiwana.");
    }
    set(handle, CURLOPT_HTTPHEADER, headers.get());
    for (const std::string& entry : request.resolve)
        append(resolve, entry);
    if (resolve)
        set(handle, CURLOPT_RESOLVE, resolve.get());

    if (const CURLMcode code = curl_multi_add_handle(multi.get(), handle); code != CURLM_OK)
        throw HttpError(std::string("Nie można przygotować żądania HTTP: ") + curl_multi_strerror(code));
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), handle};

    ExchangeTransfer transfer(multi.get(), handle, exchange, uri, deadline);
    if (request.waitFor && !request.waitFor(transfer))
        throw TransferCancelledError("Komunikacja z serwerem zdalnym " + uri.host() + " została przerwana.");
    transfer.finish();
    if (transfer.failure())
        std::rethrow_exception(transfer.failure());
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE)
            result = message->data.result;

    const bool replied = exchange.reply.status != 0 && exchange.headersComplete;
    if (replied && cookies)
        for (const auto& [name, value] : exchange.reply.headers)
            if (name.size() == 10 && curl_strnequal(name.c_str(), "Set-Cookie", 10))
                cookies->setCookie(uri, value);
    if (exchange.failure)
        std::rethrow_exception(exchange.failure);
    if (!exchange.certificate.failure.empty())
        throw HttpError(exchange.certificate.failure);
    if (result != CURLE_OK && !(exchange.stoppedAfterHeaders && result == CURLE_WRITE_ERROR))
        throw HttpError(transportFailureText(result, uri, errorText));
    if (!replied)
        throw HttpError(transportFailureText(CURLE_GOT_NOTHING, uri, ""));
    // The exchange must have passed our check; never trust it unchecked.
    if (!exchange.certificate.checked)
        throw HttpError("Certyfikat serwera zdalnego " + uri.host() + " nie został sprawdzony.");
    if (exchange.reply.status >= 400)
        throw HttpError("Serwer zdalny zwrócił błąd: (" + std::to_string(exchange.reply.status) + ") " +
                            exchange.reply.reasonPhrase + ".",
                        exchange.reply.status);
    if (exchange.receiver && !bodyEndShown(handle, exchange))
        throw HttpError("Odpowiedź serwera zdalnego " + uri.host() +
                        " urwała się przed końcem: nie podała swojej długości, a połączenie zostało zamknięte bez "
                        "potwierdzenia TLS (close_notify).");
    exchange.reply.uri = uri;
    exchange.reply.serverCertificateDer = std::move(exchange.certificate.presentedDer);
    return std::move(exchange.reply);
}

}  // namespace

HttpClient::HttpClient() = default;

HttpReply HttpClient::send(const HttpRequest& request, CookieJar* cookies)
{
    curl::initialize();
    const auto deadline = request.timeout.count() < 0
                              ? SteadyClock::time_point::max()
                              : SteadyClock::now() + request.timeout;
    Uri uri = Uri::parse(request.url);
    std::string method = request.method;
    std::string_view body = request.body;
    if (!uri.secure())
        throw HttpError("Adres " + uri.text() + " nie jest adresem HTTPS; połączenie nie zostało nawiązane.");
    for (int redirects = 0;; ++redirects) {
        certificates_.prepare();
        HttpReply reply = exchangeOnce(request, uri, method, body, cookies, deadline, certificates_);
        const auto location = isRedirect(reply.status) ? reply.header("Location") : std::nullopt;
        if (!location || !request.followRedirects)
            return reply;
        if (redirects == kMaxRedirects)
            throw HttpError("Wykonano zbyt wiele automatycznych przekierowań (" + std::to_string(kMaxRedirects) + ").",
                            reply.status);
        try {
            uri = uri.resolve(*location);
        } catch (const UriFormatError&) {
            throw HttpError("Serwer zdalny " + uri.host() + " przekierował pod nieprawidłowy adres: " + *location,
                            reply.status, std::current_exception());
        }
        // Nothing, not even the cookies, goes out unencrypted.
        if (!uri.secure())
            throw HttpError("Serwer zdalny " + reply.uri->host() + " przekierował pod adres inny niż HTTPS: " +
                                *location,
                            reply.status);
        // As browsers do: 303 always, 301 and 302 after a POST, go on with a GET.
        if (reply.status == 303 || ((reply.status == 301 || reply.status == 302) && method == "POST")) {
            method = "GET";
            body = {};
        }
    }
}

}  // namespace sidrel
