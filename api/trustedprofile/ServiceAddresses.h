#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>

namespace sidrel::TrustedProfile {

// The fixed addresses of the Trusted Profile online signer, all on one
// service host.
//
// The host is the government portal, https://www.gov.pl, unless the
// environment variable SIDREL_TP_SERVICE_HOST names another origin
// (scheme, host and optional port, such as "https://127.0.0.1:8443"), so
// that tests and staging can point the client at another deployment. The
// variable is read when the addresses are made.
struct SIDREL_CXX_API ServiceAddresses {
    static constexpr std::string_view kDefaultOrigin = "https://www.gov.pl";
    static constexpr const char* kOriginVariable = "SIDREL_TP_SERVICE_HOST";

    // The origin as given, without a trailing "/".
    std::string origin;

    // The online signer's start page; fetching it opens the service session.
    std::string InitializeUrl;
    std::string UploadFileUrl;
    std::string ValidateFileUrl;
    std::string ValidateSignedFileUrl;
    std::string GetFileAddressUrl;
    // Sent as Referer only.
    std::string FormsAppSignerPageUrl;
    // Sent as Referer only; also the download page the browser dialog watches for.
    std::string DownloadFilePageUrl;

    // Throws UriFormatError when `origin` is not an https origin.
    static ServiceAddresses forOrigin(std::string_view origin);
    // kDefaultOrigin, or the origin of SIDREL_TP_SERVICE_HOST.
    static ServiceAddresses fromEnvironment();
};

}  // namespace sidrel::TrustedProfile
