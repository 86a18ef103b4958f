#pragma once

#include "support/TestPki.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace sidrel::test {

// A request exactly as the server received it.
struct ReceivedRequest {
    std::string method;
    // Path and query, as on the request line.
    std::string target;
    std::string version;
    // In the order received, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string path() const;
    // Without the "?"; "" when none.
    std::string query() const;
    // The value of the only header of that name (ignoring case); absent
    // when there is none or more than one.
    std::optional<std::string> header(std::string_view name) const;
    // The header names, lower case, in the order received.
    std::vector<std::string> headerNames() const;
};

// What the server sends back.
struct ScriptedReply {
    int status = 200;
    // The standard phrase of the status when absent.
    std::optional<std::string> reason;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Wait before anything is sent.
    std::chrono::milliseconds delayBeforeHeaders{0};
    // Wait between the headers and the body (a server that stalls).
    std::chrono::milliseconds delayBeforeBody{0};
    // Send the body in this many pieces with this pause between them; the
    // first goes out with the headers.
    int bodyPieces = 1;
    std::chrono::milliseconds pauseBetweenPieces{0};
    // Announce a longer body than is sent, then close: a broken download.
    bool truncateBody = false;
    // Announce this Content-Length whatever the body (a reply that claims
    // more than it sends).
    std::optional<std::uint64_t> declaredLength;
    // Send the body chunked, without a Content-Length, this many times over:
    // a reply that keeps going until the client hangs up.
    int chunkedRepeats = 0;
    // Leave out the last, empty chunk of a chunked body.
    bool withoutLastChunk = false;
    // Send neither a Content-Length nor chunked coding: the body ends where
    // the connection ends.
    bool untilClose = false;
    // End the connection with a TLS close_notify; when false the socket is
    // closed without one, as a cut line or a crashed server leaves it.
    bool closeNotify = true;

    static ScriptedReply json(std::string body, int status = 200);
    static ScriptedReply withStatus(int status, std::optional<std::string> reason = std::nullopt);
    static ScriptedReply redirect(int status, std::string location);
    ScriptedReply& header(std::string name, std::string value);
};

// How the server's part of one request ended.
struct FinishedExchange {
    // The request's path.
    std::string path;
    // The request's body came whole and every byte of the reply went out;
    // false when the server gave up or the client hung up first.
    bool whole = false;
};

// An HTTPS server on 127.0.0.1 for tests: it picks a free port, serves one
// request per connection with the given certificate, each connection on a
// thread of its own (a browser keeps several open at once), records every
// request and stops in its destructor. The handler runs on the
// connection's thread; a handler that throws gets a 500 reply.
class HttpsTestServer {
public:
    using Handler = std::function<ScriptedReply(const ReceivedRequest&)>;

    HttpsTestServer(const TestCertificate& certificate, Handler handler);
    // The same server speaking plain HTTP, to see what a client would send
    // unencrypted.
    explicit HttpsTestServer(Handler handler);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    // "https://<host>:<port>" ("http://" for a plain server).
    std::string origin(std::string_view host = "127.0.0.1") const;

    // Every request received so far, in order.
    std::vector<ReceivedRequest> requests() const;
    void clearRequests();
    // Every request whose exchange has ended, once its head had come, in order.
    std::vector<FinishedExchange> finishedExchanges() const;

    // Before reading a request body, wait this long (a server slow to take an upload).
    void setDelayBeforeBody(std::chrono::milliseconds delay);
    // Read no more than this much of a request body, then answer and hang
    // up (a server that refuses an upload half-way).
    void setBodyCutOff(std::size_t bytes);
    // Gives up on a client that takes nothing of a reply, or sends nothing
    // of its request body, for this long (a service that drops a silent
    // client): the connection is closed. 5 s unless set.
    void setPatience(std::chrono::milliseconds patience);

private:
    void start();
    void run();
    void serve(int socket);
    // Sleeps, unless the server is stopping or the client on `peer` (when
    // not -1) hangs up; false when either happens.
    bool pause(std::chrono::milliseconds duration, int peer = -1) const;

    struct SslContext;
    // None for a plain server.
    std::unique_ptr<SslContext> context_;
    Handler handler_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::chrono::milliseconds delayBeforeBody_{0};
    std::size_t bodyCutOff_ = static_cast<std::size_t>(-1);
    std::chrono::milliseconds patience_{5000};
    std::vector<FinishedExchange> finishedExchanges_;
    // Connections being served, so that stopping can cut them short.
    std::set<int> connections_;
    std::thread thread_;
};

}  // namespace sidrel::test
