#pragma once

#include "base/Visibility.h"
#include "net/CookieJar.h"
#include "net/HttpReply.h"
#include "net/HttpRequest.h"
#include "net/ServerCertificateValidation.h"

namespace sidrel {

// Sends HTTPS requests one at a time over libcurl, with our own cookie jar
// and our own server-certificate check (see ServerCertificateValidation).
// Each request gets a fresh connection and a libcurl handle of its own;
// nothing process-wide is changed beyond libcurl's one-time start-up.
// Nothing goes out unencrypted: an address, or a redirect, to any other
// scheme than https is refused before a connection is made.
//
// Failures are HttpError: no reply, a time-out (also a reply body that
// stops coming, see HttpRequest::timeout), a refused server certificate
// (its message says why), an address that is not https, too many
// redirects, a final reply status of 400 or more (HttpError::status()
// holds it; for a refused redirect, the redirect's status), and a body read
// whose end is not shown: shorter than its Content-Length, without its last
// chunk, or, with neither, ended without the server's TLS close_notify (a
// cut connection). A transfer that the request's waiter cancels
// (HttpRequest::waitFor) throws TransferCancelledError.
class SIDREL_CXX_API HttpClient {
public:
    static constexpr int kMaxRedirects = 20;

    // Reads SIDREL_CA_FILE (see ServerCertificateValidation).
    HttpClient();

    // Sends `request`, following redirects (at most kMaxRedirects). Every
    // exchange sends the matching cookies of `cookies` and stores the
    // cookies of its reply there; with no jar no cookie is sent or kept.
    // Returns the final reply once its body has gone to request.bodyFor.
    HttpReply send(const HttpRequest& request, CookieJar* cookies);

private:
    ServerCertificateValidation certificates_;
};

}  // namespace sidrel
