#pragma once

#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "crypto/OpenSsl.h"

#include <optional>
#include <string_view>
#include <vector>

namespace sidrel {

// A CMS signed-data message as a PDF signature carries it, read only for
// the certificates it names; nothing is verified.
class SIDREL_CXX_API CmsSignedData {
public:
    // The message at the start of `der`; zero bytes after it are padding.
    // Nothing when the bytes are zeros only (or none). Throws CryptoError
    // for anything else that is not one signed-data message.
    static std::optional<CmsSignedData> parse(std::string_view der);

    // Every X.509 certificate of the message, in stored order.
    std::vector<Certificate> Certificates() const;
    // The first certificate whose serial number equals that of the first
    // signer that names its certificate by issuer and serial number; none
    // without such a signer or certificate.
    std::optional<Certificate> FirstSignerCertificate() const;

private:
    explicit CmsSignedData(ossl::UniquePtr<CMS_ContentInfo> message) noexcept : message_(std::move(message)) {}

    ossl::UniquePtr<CMS_ContentInfo> message_;
};

}  // namespace sidrel
