/*
 * Runs a scripted HTTP/1.1 server on an ephemeral loopback port, over TLS when given a certificate
 * and plain otherwise. start binds the port and launches an accept thread. Each accepted
 * connection gets its own worker thread, which parses one request, records it, asks the handler
 * for a ScriptedReply, writes that reply with the delays, truncation or chunking it asks for, and
 * closes. Recorded requests, finished exchanges, the set of open connections and the settings are
 * shared between threads under mutex_. Destruction writes to a wake pipe, which stops the accept
 * loop, shuts down open connections and joins every worker.
 */
#include "support/HttpsTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace sidrel::test {
namespace {

// Lowercases ASCII letters only. The cast to unsigned char keeps std::tolower defined for bytes
// above 127.
std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Strips only spaces and tabs, the whitespace allowed around header values.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Supplies the reason phrase when a reply gives none; codes not listed get "Unknown".
std::string standardReason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Unknown";
    }
}

timeval timevalOf(std::chrono::milliseconds duration)
{
    // Example: 1500 ms becomes 1 second and 500000 microseconds.
    return {static_cast<time_t>(duration.count() / 1000), static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

void fail(const char* what)
{
    // Reads errno, so it must be called right after the call that failed.
    throw std::runtime_error(std::string("test server: ") + what + ": " + std::strerror(errno));
}

struct SslFree {
    void operator()(SSL* ssl) const noexcept { SSL_free(ssl); }
};

// One accepted connection, over TLS or plain.
class Channel {
public:
    Channel(int socket, SSL* ssl) : socket_(socket), ssl_(ssl) {}

    // What arrived, at most `size` bytes; 0 or less when the peer is gone.
    int read(char* buffer, int size)
    {
        // With no SSL object the channel is plain TCP.
        if (ssl_)
            return SSL_read(ssl_, buffer, size);
        return static_cast<int>(recv(socket_, buffer, static_cast<std::size_t>(size), 0));
    }

    bool writeAll(std::string_view data)
    {
        while (!data.empty()) {
            // Writes at most 1 MiB per call so the size fits an int, and advances past whatever
            // part was actually written.
            const int size = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
            const int written =
                ssl_ ? SSL_write(ssl_, data.data(), size)
                     : static_cast<int>(send(socket_, data.data(), static_cast<std::size_t>(size), MSG_NOSIGNAL));
            // A result of zero or less, including a send timeout, stops the write and returns
            // false.
            if (written <= 0)
                return false;
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    void shutdown()
    {
        // Sends a TLS close_notify; a plain channel has nothing to send.
        if (ssl_)
            SSL_shutdown(ssl_);
    }

private:
    int socket_;
    SSL* ssl_;
};

}  // namespace

struct HttpsTestServer::SslContext {
    ossl::UniquePtr<SSL_CTX> context;
};

// Without a '?', find returns npos and the whole target is returned.
std::string ReceivedRequest::path() const
{
    return target.substr(0, target.find('?'));
}

std::string ReceivedRequest::query() const
{
    const std::size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// Names match regardless of case. An absent header and one that appears more than once both give
// nullopt.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const
{
    std::optional<std::string> found;
    for (const auto& [key, value] : headers) {
        if (lower(key) != lower(name))
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    return found;
}

// Keeps arrival order and duplicates, with each name lowercased.
std::vector<std::string> ReceivedRequest::headerNames() const
{
    std::vector<std::string> names;
    for (const auto& header : headers)
        names.push_back(lower(header.first));
    return names;
}

ScriptedReply ScriptedReply::json(std::string body, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    // Replaces any earlier headers; more can be added with header().
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    return reply;
}

ScriptedReply ScriptedReply::withStatus(int status, std::optional<std::string> reason)
{
    ScriptedReply reply;
    reply.status = status;
    // Leaving reason empty makes the status line use standardReason.
    reply.reason = std::move(reason);
    return reply;
}

ScriptedReply ScriptedReply::redirect(int status, std::string location)
{
    ScriptedReply reply;
    reply.status = status;
    reply.headers = {{"Location", std::move(location)}};
    return reply;
}

ScriptedReply& ScriptedReply::header(std::string name, std::string value)
{
    // Returns *this so that calls can be chained after a factory.
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpsTestServer::HttpsTestServer(const TestCertificate& certificate, Handler handler)
    : context_(std::make_unique<SslContext>()), handler_(std::move(handler))
{
    // The certificate and the key must both load; otherwise construction throws before any socket
    // exists.
    context_->context.reset(SSL_CTX_new(TLS_server_method()));
    if (!context_->context || SSL_CTX_use_certificate(context_->context.get(), certificate.x509()) != 1 ||
        SSL_CTX_use_PrivateKey(context_->context.get(), certificate.key()) != 1)
        throw std::runtime_error("test server: TLS context: " + ossl::takeErrorText());
    start();
}

// Without a TLS context the server speaks plain HTTP, and origin reports http.
HttpsTestServer::HttpsTestServer(Handler handler) : handler_(std::move(handler))
{
    start();
}

void HttpsTestServer::start()
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0)
        fail("bind");
    socklen_t length = sizeof address;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail("getsockname");
    port_ = ntohs(address.sin_port);
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0)
        fail("pipe");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // The thread starts last, after every descriptor it uses exists.
    thread_ = std::thread([this] { run(); });
}

HttpsTestServer::~HttpsTestServer()
{
    const char stop = 1;
    // Only the arrival of the byte matters; its value is never read.
    [[maybe_unused]] const auto ignored = write(wakeWrite_, &stop, 1);
    // Joins before closing the descriptors, so the accept loop never polls a closed one.
    thread_.join();
    close(listener_);
    close(wakeRead_);
    close(wakeWrite_);
}

std::string HttpsTestServer::origin(std::string_view host) const
{
    return (context_ ? "https://" : "http://") + std::string(host) + ":" + std::to_string(port_);
}

std::vector<ReceivedRequest> HttpsTestServer::requests() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller holds no lock while reading it.
    return requests_;
}

void HttpsTestServer::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::vector<FinishedExchange> HttpsTestServer::finishedExchanges() const
{
    std::lock_guard lock(mutex_);
    return finishedExchanges_;
}

void HttpsTestServer::setDelayBeforeBody(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    delayBeforeBody_ = delay;
}

void HttpsTestServer::setBodyCutOff(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    bodyCutOff_ = bytes;
}

void HttpsTestServer::setPatience(std::chrono::milliseconds patience)
{
    std::lock_guard lock(mutex_);
    patience_ = patience;
}

// True when the whole duration passes with nothing on the wake pipe or the peer. False when the
// server is stopping, the peer sent data or hung up, or poll failed. A negative peer means only
// the wake pipe is watched.
bool HttpsTestServer::pause(std::chrono::milliseconds duration, int peer) const
{
    if (duration.count() <= 0)
        return true;
    // While the server keeps quiet the client has nothing to say: anything
    // from it means that it gave up and hung up.
    pollfd watched[2] = {{wakeRead_, POLLIN, 0}, {peer, POLLIN | POLLRDHUP, 0}};
    return poll(watched, peer < 0 ? 1 : 2, static_cast<int>(duration.count())) == 0;
}

void HttpsTestServer::run()
{
    // A client that hangs up early must not kill the test with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocks SIGPIPE in this thread only; the worker threads it starts later inherit the mask.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    std::vector<std::thread> workers;
    for (;;) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // A failed poll, such as one interrupted by EINTR, just loops again.
        if (poll(watched, 2, -1) < 0)
            continue;
        // A byte on the wake pipe stops accepting, even when a connection is waiting.
        if (watched[1].revents)
            break;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            // Registered before its worker starts, so the stop path below can always reach it.
            connections_.insert(connection);
        }
        workers.emplace_back([this, connection] {
            serve(connection);
            {
                std::lock_guard lock(mutex_);
                // Removed before the close, so a descriptor number the kernel may reuse is never
                // shut down by the stop path.
                connections_.erase(connection);
            }
            close(connection);
        });
    }
    {
        // A connection the client keeps open without a request ends now.
        std::lock_guard lock(mutex_);
        // shutdown wakes a worker blocked in a read; the read returns end of file and the worker
        // finishes.
        for (const int connection : connections_)
            shutdown(connection, SHUT_RDWR);
    }
    for (std::thread& worker : workers)
        worker.join();
}

void HttpsTestServer::serve(int socket)
{
    std::chrono::milliseconds delayBeforeBody;
    std::size_t bodyCutOff;
    std::chrono::milliseconds patience;
    {
        std::lock_guard lock(mutex_);
        // The settings are copied once per connection, so a change applies only to connections
        // served after it.
        delayBeforeBody = delayBeforeBody_;
        bodyCutOff = bodyCutOff_;
        patience = patience_;
    }
    // A send or a read that blocks past the limit fails, and the connection is dropped.
    const timeval headLimit{5, 0};
    // While the head arrives, each read waits at most 5 seconds. Sends wait up to the patience
    // setting.
    const timeval patienceLimit = timevalOf(patience);
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &headLimit, sizeof headLimit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &patienceLimit, sizeof patienceLimit);
    std::unique_ptr<SSL, SslFree> ssl;
    if (context_) {
        ssl.reset(SSL_new(context_->context.get()));
        // A failed TLS handshake clears OpenSSL's error queue and drops the connection without
        // recording anything.
        if (!ssl || SSL_set_fd(ssl.get(), socket) != 1 || SSL_accept(ssl.get()) != 1) {
            ossl::takeErrorText();
            return;
        }
    }
    Channel channel(socket, ssl.get());

    std::string received;
    char buffer[16384];
    std::size_t headEnd;
    // Reads until a blank line ends the head. End of input, a read timeout or a head grown past 1
    // MiB drops the connection without recording a request.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const int count = channel.read(buffer, sizeof buffer);
        if (count <= 0 || received.size() > (1 << 20))
            return;
        received.append(buffer, static_cast<std::size_t>(count));
    }

    ReceivedRequest request;
    std::string_view head(received.data(), headEnd);
    const std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    const std::size_t first = requestLine.find(' ');
    const std::size_t last = requestLine.rfind(' ');
    // The request line needs two spaces, around the target. A single space makes first equal last,
    // and the connection is dropped.
    if (first == std::string_view::npos || last == first)
        return;
    request.method = requestLine.substr(0, first);
    request.target = requestLine.substr(first + 1, last - first - 1);
    request.version = requestLine.substr(last + 1);
    // Header lines follow the request line; a one-line head has none.
    std::string_view lines = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!lines.empty()) {
        const std::size_t end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
        const std::size_t colon = line.find(':');
        // Lines without a colon are skipped. Names are kept exactly as sent; values are trimmed.
        if (colon != std::string_view::npos)
            request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }

    // Noted however the exchange ends.
    FinishedExchange finished{request.path(), false};
    // The destructor records the exchange on every return from here on. whole stays false unless
    // one of the two complete-send paths below sets it.
    struct Note {
        HttpsTestServer& server;
        FinishedExchange& finished;
        ~Note()
        {
            std::lock_guard lock(server.mutex_);
            server.finishedExchanges_.push_back(std::move(finished));
        }
    } note{*this, finished};

    // A body is read only when exactly one Content-Length header is present, since header() gives
    // nullopt for duplicates.
    if (const auto length = request.header("Content-Length")) {
        if (!pause(delayBeforeBody))
            return;
        // From here on, reads wait up to the patience setting instead of 5 seconds.
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patienceLimit, sizeof patienceLimit);
        // Example: with Content-Length 1000 and bodyCutOff 300, reading stops once at least 300
        // bytes are held. Bytes that arrived together with the head count toward that and are
        // kept.
        const std::size_t expected = std::min<std::size_t>(std::stoul(*length), bodyCutOff);
        request.body = received.substr(headEnd + 4);
        while (request.body.size() < expected) {
            const int count = channel.read(buffer, sizeof buffer);
            if (count <= 0)
                return;
            request.body.append(buffer, static_cast<std::size_t>(count));
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so the request is listed even when the handler throws.
        requests_.push_back(request);
    }

    ScriptedReply reply;
    try {
        reply = handler_(request);
    } catch (const std::exception& e) {
        reply = ScriptedReply::withStatus(500);
        reply.body = e.what();
    }
    // Watching the peer means a client that hangs up during the delay ends the exchange early.
    if (!pause(reply.delayBeforeHeaders, socket))
        return;

    std::string replyHead = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                            reply.reason.value_or(standardReason(reply.status)) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        replyHead += name + ": " + value + "\r\n";
    const bool bodyless = reply.status < 200 || reply.status == 204 || reply.status == 304;
    // Chunked encoding takes precedence. untilClose sends no length, so the body ends with the
    // connection. With truncateBody, 100 more bytes are declared than are sent, e.g. a 20-byte
    // body announces 120. declaredLength overrides both.
    if (reply.chunkedRepeats > 0)
        replyHead += "Transfer-Encoding: chunked\r\n";
    else if (!bodyless && !reply.untilClose)
        replyHead += "Content-Length: " +
                     std::to_string(reply.declaredLength.value_or(reply.body.size() + (reply.truncateBody ? 100 : 0))) +
                     "\r\n";
    // Every reply closes the connection afterwards.
    replyHead += "Connection: close\r\n\r\n";
    if (!channel.writeAll(replyHead) || !pause(reply.delayBeforeBody, socket))
        return;
    if (reply.chunkedRepeats > 0) {
        char digits[32];
        // The chunk size is written in hex, e.g. a 26-byte body gives "1a". An empty body yields
        // "0\r\n\r\n" chunks, which a client reads as the end of the body.
        const char* end = std::to_chars(std::begin(digits), std::end(digits), reply.body.size(), 16).ptr;
        const std::string chunk =
            std::string(digits, static_cast<std::size_t>(end - digits)) + "\r\n" + reply.body + "\r\n";
        for (int repeat = 0; repeat < reply.chunkedRepeats; ++repeat)
            if (!channel.writeAll(chunk))
                return;
        if (!reply.withoutLastChunk && !channel.writeAll("0\r\n\r\n"))
            return;
        // Here whole means the terminating zero-size chunk was sent.
        finished.whole = !reply.withoutLastChunk;
        // closeNotify sends a TLS close_notify before the socket closes; otherwise the connection
        // just closes.
        if (reply.closeNotify)
            channel.shutdown();
        return;
    }
    // A bodyPieces value below 1 counts as one. pieceSize rounds up, so a 10-byte body in 3 pieces
    // is sent as 4, 4 and 2 bytes.
    const std::size_t pieces = static_cast<std::size_t>(std::max(reply.bodyPieces, 1));
    const std::size_t pieceSize = (reply.body.size() + pieces - 1) / pieces;
    // An empty body skips the loop, so a pieceSize of zero never makes it spin.
    for (std::size_t offset = 0; offset < reply.body.size(); offset += pieceSize) {
        if (offset > 0 && !pause(reply.pauseBetweenPieces, socket))
            return;
        if (!channel.writeAll(std::string_view(reply.body).substr(offset, pieceSize)))
            return;
    }
    // A truncated body counts as not whole, even though all of its bytes were written.
    finished.whole = !reply.truncateBody;
    if (reply.closeNotify)
        channel.shutdown();
}

}  // namespace sidrel::test
