#pragma once

// moc of Qt 6.4 cannot parse <compare>, which this brings in.
#ifndef Q_MOC_RUN
#include "crypto/Certificate.h"
#endif

#include <QUrl>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sidrel::ui {

// Fetches the certificate that the server of a page presents: one GET of
// the page's address over a connection of its own, without cookies,
// without following a redirect, within kTimeout, the reply closed unread.
// The connection's certificate is checked as the HTTP client checks every
// certificate, so a refused one is a network failure like any other. The
// probe waits in an event loop (EventLoopTransferWaiter): the windows take
// input and other transfers go on meanwhile.
class ServerCertificateProbe {
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    // True when a probe of `address` may be sent: an https address whose
    // host is not a loopback host. File and UNC addresses, other schemes
    // and an empty address are never probed.
    static bool probes(const QUrl& address);

    // The certificate presented by the server of `address`; none when the
    // address is not probed or the server presented none. Throws HttpError
    // for no reply, a time-out, a refused certificate and a reply status
    // of 400 or more, and TransferCancelledError when cancel() ends it.
    std::optional<sidrel::Certificate> fetch(const QUrl& address) const;
    // Ends every fetch under way (their waits run the event loop, from which
    // this comes) at once.
    void cancel() noexcept { ++cancels_; }

    // Host names the probe reaches at fixed addresses without asking the
    // resolver ("host:port:address", libcurl's resolve list); for tests
    // that need a host name that is not a loopback host.
    void setResolve(std::vector<std::string> entries) { resolve_ = std::move(entries); }

private:
    std::vector<std::string> resolve_;
    // How many times cancel() was called.
    unsigned cancels_ = 0;
};

}  // namespace sidrel::ui
