#pragma once

#include "net/HttpReply.h"
#include "net/HttpTransfer.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// One request of the HTTP client. Every request is HTTP/1.1 over TLS and
// asks for the connection to be closed after the reply.
struct HttpRequest {
    // Receives the final reply's body piece by piece, as it arrives.
    using BodyReceiver = std::function<void(std::string_view piece)>;

    std::string method = "GET";
    std::string url;
    std::string userAgent;
    std::string accept;
    // Left out when empty.
    std::string referer;
    // POST only: the body, sent whole with its length, and its type.
    std::string_view body;
    std::string contentType;
    // Time allowed up to the final reply's status line and headers, upload
    // and redirects included. The body may then take as long as it needs,
    // but no longer than this without a byte arriving.
    // Negative: no limit.
    std::chrono::milliseconds timeout{10000};
    // Called once the final reply's headers are in; returns where its body
    // goes, or an empty receiver to end the exchange without reading it.
    // Not called for a status of 400 or more. When unset the body is not read.
    std::function<BodyReceiver(const HttpReply&)> bodyFor;
    // When false a redirect is the final reply.
    bool followRedirects = true;
    // Waits on one exchange (a redirect makes another) in the caller's own
    // loop instead of the client's: it calls transfer.advance() as often as
    // it likes until that returns false, then returns true, and send() goes
    // on with the exchange's outcome. Returning false cancels the transfer
    // (done or not), and send() throws TransferCancelledError; returning
    // true while it still runs leaves the rest to the client's own wait. It
    // must not use this request's client. When unset, send() blocks on the
    // network.
    using TransferWaiter = std::function<bool(HttpTransfer& transfer)>;
    TransferWaiter waitFor;
    // Host names answered without asking the resolver, as libcurl's resolve
    // list has them ("host:port:address").
    std::vector<std::string> resolve;
};

}  // namespace sidrel
