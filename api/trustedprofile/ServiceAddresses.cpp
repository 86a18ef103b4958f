/*
 * Derives every service address from one https origin: the origin is checked once, and each fixed
 * path is appended to it.
 */
#include "trustedprofile/ServiceAddresses.h"

#include "net/HttpsOrigin.h"

#include <cstdlib>

namespace sidrel::TrustedProfile {

ServiceAddresses ServiceAddresses::forOrigin(std::string_view origin)
{
    // httpsOrigin gets a label for its error message and the default; the result has no trailing
    // slash, so each path below begins with one.
    const std::string base = httpsOrigin(origin, "Adres usługi Profilu Zaufanego", kDefaultOrigin);
    ServiceAddresses addresses;
    addresses.origin = base;
    addresses.InitializeUrl = base +
        "/praca-i-biznes/podpisz-dokument-elektronicznie-wykorzystaj-podpis-zaufany/usluga-online/signer/upload"
        "?xFormsAppName=SIGNER&xFormsOrigin=EXTERNAL";
    addresses.UploadFileUrl = base + "/nforms/rest/signer/file";
    addresses.ValidateFileUrl = base + "/nforms/rest/signer/file/validateDocument";
    addresses.ValidateSignedFileUrl = base + "/nforms/rest/signer/file/validateSignedDocument";
    addresses.GetFileAddressUrl = base + "/nforms/rest/signer/file/random";
    addresses.FormsAppSignerPageUrl = base + "/nforms/signer/upload?xFormsAppName=SIGNER";
    addresses.DownloadFilePageUrl = base + "/uslugi/signer/download";
    return addresses;
}

ServiceAddresses ServiceAddresses::fromEnvironment()
{
    const char* origin = std::getenv(kOriginVariable);
    // An unset variable and an empty one are treated alike: both fall back to kDefaultOrigin.
    return forOrigin(origin && *origin ? std::string_view(origin) : kDefaultOrigin);
}

}  // namespace sidrel::TrustedProfile
