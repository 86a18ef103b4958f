#pragma once

#include "crypto/OpenSsl.h"

#include <string>

namespace sidrel::demo {

// A signing certificate with its private key, as files of the soft store.
struct DemoCertificate {
    std::string certificatePem;
    std::string privateKeyPem;  // PKCS#8, not encrypted
    std::string thumbprint;     // SHA-1 of the DER, 40 upper-case hex digits
};

// A small certificate authority made on the spot (EC P-256), which issues
// a qualified-looking signing certificate: a person's name with the ETSI
// serial number PNOPL-<PESEL>, non-repudiation, valid for a year.
class DemoPki {
public:
    DemoPki();

    DemoCertificate issueSigner(const std::string& givenName, const std::string& surname,
                                const std::string& pesel) const;
    std::string caCertificatePem() const;

private:
    ossl::UniquePtr<EVP_PKEY> caKey_;
    ossl::UniquePtr<X509> caCertificate_;
};

}  // namespace sidrel::demo
