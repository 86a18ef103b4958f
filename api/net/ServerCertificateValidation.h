#pragma once

#include "crypto/OpenSsl.h"

#include <optional>
#include <string>

namespace sidrel {

// The check of the server's certificate on the HTTP client's own TLS
// connections: a certificate must be presented, name the host of the
// address and chain to a trusted root. Trusted are the system's roots
// (OpenSSL's default locations) and the certificates of the PEM file that
// the environment variable SIDREL_CA_FILE names, read when the object is
// made. Nothing process-wide is touched: the check is installed into the
// TLS context of each connection.
class ServerCertificateValidation {
public:
    // The outcome for one connection to `host`.
    struct Outcome {
        std::string host;
        bool checked = false;
        // The refusal text, "" when the certificate passed.
        std::string failure;
        // DER of the certificate the server presented, whether it passed or not.
        std::string presentedDer;
    };

    ServerCertificateValidation();

    // Builds the trust store on first use; throws HttpError when the file
    // of SIDREL_CA_FILE cannot be read.
    void prepare();

    // Installs the check into a TLS context (after prepare()); the context
    // then records into `outcome`, which must outlive the connection.
    void install(SSL_CTX* context, Outcome& outcome) const;

private:
    std::optional<std::string> extraCaFile_;
    ossl::UniquePtr<X509_STORE> store_;
};

// A readable description of a certificate: subject, issuer, serial number,
// validity start and end (local time) and thumbprint, one per line under
// its label.
std::string describeCertificate(X509* certificate);

}  // namespace sidrel
