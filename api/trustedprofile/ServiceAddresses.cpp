#include "trustedprofile/ServiceAddresses.h"

#include "base/Error.h"
#include "net/Uri.h"

#include <cstdlib>

namespace sidrel::TrustedProfile {

ServiceAddresses ServiceAddresses::forOrigin(std::string_view origin)
{
    while (origin.ends_with('/'))
        origin.remove_suffix(1);
    const Uri uri = Uri::parse(origin);
    if (uri.scheme() != "https" || uri.path() != "/" || !uri.query().empty())
        throw UriFormatError("Adres usługi Profilu Zaufanego musi być samym początkiem adresu https, na przykład " +
                             std::string(kDefaultOrigin) + ": \"" + std::string(origin) + "\".");

    const std::string base(origin);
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
    return forOrigin(origin && *origin ? std::string_view(origin) : kDefaultOrigin);
}

}  // namespace sidrel::TrustedProfile
