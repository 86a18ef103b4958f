/*
 * Decides which page addresses may be probed and fetches a server's certificate with one HTTP
 * request, whose wait runs the event loop.
 */
#include "browser/ServerCertificateProbe.h"

#include "browser/EventLoopTransferWaiter.h"
#include "net/HttpClient.h"

#include <QHostAddress>

namespace sidrel::ui {

bool ServerCertificateProbe::probes(const QUrl& address)
{
    // Only valid, non-file https addresses pass; the scheme is compared without case, so HTTPS
    // counts too.
    if (!address.isValid() || address.isLocalFile() || address.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return false;
    const QString host = address.host();
    if (host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return false;
    const QHostAddress ip(host);
    return ip.isNull() || !ip.isLoopback();
}

std::optional<sidrel::Certificate> ServerCertificateProbe::fetch(const QUrl& address) const
{
    if (!probes(address))
        return std::nullopt;
    HttpRequest request;
    // A fragment is never sent to the server, so it is dropped from the address.
    request.url = address.toString(QUrl::FullyEncoded | QUrl::RemoveFragment).toStdString();
    request.accept = "*/*";
    request.timeout = kTimeout;
    request.followRedirects = false;
    request.resolve = resolve_;
    // The waiter keeps cancels_ as it is now. Each cancel() raises the counter, so every fetch
    // begun before it sees a difference and ends as cancelled.
    request.waitFor = EventLoopTransferWaiter([this, cancels = cancels_] { return cancels_ != cancels; });
    HttpClient client;
    const HttpReply reply = client.send(request, nullptr);
    if (reply.serverCertificateDer.empty())
        return std::nullopt;
    return sidrel::Certificate::fromDer(reply.serverCertificateDer);
}

}  // namespace sidrel::ui
