#pragma once

#include <cstdint>

class QWebEngineLoadingInfo;

namespace sidrel::ui {

// Why a navigation of the browser failed, by the numbers the dialog's
// status line knows.
enum class WebErrorStatus : std::int32_t {
    Unknown = 0,
    CertificateNameMismatch = 1,
    CertificateExpired = 2,
    CertificateContainsErrors = 3,
    CertificateRevoked = 4,
    CertificateInvalid = 5,
    ServerUnreachable = 6,
    Timeout = 7,
    InvalidHttpResponse = 8,
    ConnectionAborted = 9,
    ConnectionReset = 10,
    Disconnected = 11,
    CannotConnect = 12,
    HostNameNotResolved = 13,
    OperationCanceled = 14,
    RedirectFailed = 15,
    UnexpectedError = 16,
};

// The status of a Chromium network error code (net::Error, negative; the
// error codes Qt WebEngine reports for a failed load).
WebErrorStatus webErrorStatusOfNetError(int netError);

// The status of a load that Qt WebEngine reports as failed or stopped: a
// network error by its code; a page that arrived with an HTTP error status
// (400 or more) is Unknown, since no network error stands behind it.
WebErrorStatus webErrorStatusOf(const QWebEngineLoadingInfo& load);

}  // namespace sidrel::ui
