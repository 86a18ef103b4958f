/*
 * Maps the outcome of a failed or stopped load to a WebErrorStatus. A fixed table of Chromium
 * network error codes is tried first, then a rule that sends any other code from -200 to -299 to
 * CertificateInvalid, and every other code gives Unknown. webErrorStatusOf deals with the loads
 * that carry no network error before it falls back to that lookup.
 */
#include "browser/WebErrorStatus.h"

#include <QWebEngineLoadingInfo>

#include <algorithm>
#include <array>
#include <utility>

namespace sidrel::ui {
namespace {

using Status = WebErrorStatus;

// Chromium's network error codes (net/base/net_error_list.h) that stand for
// one of the statuses; a certificate error not listed is CertificateInvalid,
// anything else Unknown.
constexpr std::array<std::pair<int, Status>, 57> kNetErrors{{
    {-2, Status::UnexpectedError},            // FAILED
    {-3, Status::OperationCanceled},          // ABORTED: stopped, superseded, turned into a download
    {-7, Status::Timeout},                    // TIMED_OUT
    {-9, Status::UnexpectedError},            // UNEXPECTED
    {-15, Status::Disconnected},              // SOCKET_NOT_CONNECTED
    {-20, Status::OperationCanceled},         // BLOCKED_BY_CLIENT
    {-21, Status::Disconnected},              // NETWORK_CHANGED
    {-100, Status::Disconnected},             // CONNECTION_CLOSED
    {-101, Status::ConnectionReset},          // CONNECTION_RESET
    {-102, Status::CannotConnect},            // CONNECTION_REFUSED
    {-103, Status::ConnectionAborted},        // CONNECTION_ABORTED
    {-104, Status::CannotConnect},            // CONNECTION_FAILED
    {-105, Status::HostNameNotResolved},      // NAME_NOT_RESOLVED
    {-106, Status::Disconnected},             // INTERNET_DISCONNECTED
    {-107, Status::UnexpectedError},          // SSL_PROTOCOL_ERROR
    {-108, Status::CannotConnect},            // ADDRESS_INVALID
    {-109, Status::ServerUnreachable},        // ADDRESS_UNREACHABLE
    {-111, Status::ServerUnreachable},        // TUNNEL_CONNECTION_FAILED
    {-113, Status::UnexpectedError},          // SSL_VERSION_OR_CIPHER_MISMATCH
    {-118, Status::Timeout},                  // CONNECTION_TIMED_OUT
    {-120, Status::ServerUnreachable},        // SOCKS_CONNECTION_FAILED
    {-121, Status::ServerUnreachable},        // SOCKS_CONNECTION_HOST_UNREACHABLE
    {-130, Status::ServerUnreachable},        // PROXY_CONNECTION_FAILED
    {-137, Status::HostNameNotResolved},      // NAME_RESOLUTION_FAILED
    {-150, Status::CertificateInvalid},       // SSL_PINNED_KEY_NOT_IN_CERT_CHAIN
    {-166, Status::HostNameNotResolved},      // ICANN_NAME_COLLISION
    {-167, Status::CertificateContainsErrors},  // SSL_SERVER_CERT_BAD_FORMAT
    {-200, Status::CertificateNameMismatch},  // CERT_COMMON_NAME_INVALID
    {-201, Status::CertificateExpired},       // CERT_DATE_INVALID
    {-202, Status::CertificateInvalid},       // CERT_AUTHORITY_INVALID
    {-203, Status::CertificateContainsErrors},  // CERT_CONTAINS_ERRORS
    {-204, Status::CertificateInvalid},       // CERT_NO_REVOCATION_MECHANISM
    {-205, Status::CertificateInvalid},       // CERT_UNABLE_TO_CHECK_REVOCATION
    {-206, Status::CertificateRevoked},       // CERT_REVOKED
    {-207, Status::CertificateInvalid},       // CERT_INVALID
    {-208, Status::CertificateInvalid},       // CERT_WEAK_SIGNATURE_ALGORITHM
    {-210, Status::CertificateNameMismatch},  // CERT_NON_UNIQUE_NAME
    {-211, Status::CertificateInvalid},       // CERT_WEAK_KEY
    {-212, Status::CertificateNameMismatch},  // CERT_NAME_CONSTRAINT_VIOLATION
    {-213, Status::CertificateInvalid},       // CERT_VALIDITY_TOO_LONG
    {-303, Status::RedirectFailed},           // INVALID_REDIRECT
    {-310, Status::RedirectFailed},           // TOO_MANY_REDIRECTS
    {-311, Status::RedirectFailed},           // UNSAFE_REDIRECT
    {-312, Status::CannotConnect},            // UNSAFE_PORT: Chromium never connects there
    {-320, Status::InvalidHttpResponse},      // INVALID_RESPONSE
    {-321, Status::InvalidHttpResponse},      // INVALID_CHUNKED_ENCODING
    {-324, Status::InvalidHttpResponse},      // EMPTY_RESPONSE
    {-325, Status::InvalidHttpResponse},      // RESPONSE_HEADERS_TOO_BIG
    {-330, Status::InvalidHttpResponse},      // CONTENT_DECODING_FAILED
    {-337, Status::InvalidHttpResponse},      // HTTP2_PROTOCOL_ERROR
    {-346, Status::InvalidHttpResponse},      // RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH
    {-349, Status::InvalidHttpResponse},      // RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION
    {-350, Status::InvalidHttpResponse},      // RESPONSE_HEADERS_MULTIPLE_LOCATION
    {-354, Status::InvalidHttpResponse},      // CONTENT_LENGTH_MISMATCH
    {-355, Status::InvalidHttpResponse},      // INCOMPLETE_CHUNKED_ENCODING
    {-370, Status::InvalidHttpResponse},      // INVALID_HTTP_RESPONSE
    {-374, Status::InvalidHttpResponse},      // HTTP_1_1_REQUIRED
}};

// Chromium's certificate errors take the codes -200 to -299. The table lists those with a status
// of their own, and this range catches the rest.
constexpr bool isCertificateError(int netError)
{
    return netError <= -200 && netError > -300;
}

}  // namespace

// The table is tried first, so a listed code outside the range keeps its own status: -150 gives
// CertificateInvalid and -167 CertificateContainsErrors.
WebErrorStatus webErrorStatusOfNetError(int netError)
{
    // A linear search over the 57 entries, which does not rely on their order.
    const auto found = std::find_if(kNetErrors.begin(), kNetErrors.end(),
                                    [netError](const auto& entry) { return entry.first == netError; });
    if (found != kNetErrors.end())
        return found->second;
    // Examples: -214 is not listed but falls in the range, giving CertificateInvalid; -300 and 0
    // fall outside it and give Unknown, as does any positive code.
    return isCertificateError(netError) ? Status::CertificateInvalid : Status::Unknown;
}

WebErrorStatus webErrorStatusOf(const QWebEngineLoadingInfo& load)
{
    // Here the error code is an HTTP status, not a network error, so it is never looked up in the
    // table.
    if (load.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return Status::Unknown;
    // A stopped load with error code 0 has no network error to map; it is reported as a cancel,
    // the status that ABORTED (-3) also gets from the table.
    if (load.status() == QWebEngineLoadingInfo::LoadStoppedStatus && load.errorCode() == 0)
        return Status::OperationCanceled;
    // Everything else, including a stopped load that carries a code, goes by its network error
    // code.
    return webErrorStatusOfNetError(load.errorCode());
}

}  // namespace sidrel::ui
