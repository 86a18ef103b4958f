#pragma once

#include "net/HttpReply.h"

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
    // Runs while the request waits on the network, between polls of its
    // connection at most kWaitSlice apart (a caller keeps its window alive
    // here); returning false ends the transfer at once, and send() throws
    // TransferCancelledError. It must not use this request's client.
    std::function<bool()> whileWaiting;
    static constexpr std::chrono::milliseconds kWaitSlice{20};
    // Host names answered without asking the resolver, as libcurl's resolve
    // list has them ("host:port:address").
    std::vector<std::string> resolve;
};

}  // namespace sidrel
