#pragma once

#include "crypto/OpenSsl.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sidrel::test {

enum class KeyType { Rsa, Ec };

// What a test certificate should hold. Subject attributes are given in
// encoding order, by OpenSSL short or long name ("C", "O", "CN",
// "serialNumber", "organizationIdentifier", "GN", "SN", ...) or dotted OID;
// a name preceded by "+" joins the RDN of the attribute before it (a
// multi-valued RDN).
struct CertificateRequest {
    std::vector<std::pair<std::string, std::string>> subject = {{"C", "PL"}, {"CN", "Jan Testowy"}};
    KeyType keyType = KeyType::Rsa;
    // Validity relative to now.
    std::chrono::seconds notBefore = -std::chrono::hours(24);
    std::chrono::seconds notAfter = std::chrono::hours(24 * 365);
    // Validity at fixed instants (whole seconds); each takes the place of
    // the relative value when set.
    std::optional<std::chrono::system_clock::time_point> notBeforeAt;
    std::optional<std::chrono::system_clock::time_point> notAfterAt;
    // Encoded serial number bytes; random 16 bytes when absent.
    std::optional<std::vector<unsigned char>> serial;
    // OpenSSL configuration values; empty leaves the extension out.
    std::string keyUsage = "critical,digitalSignature,nonRepudiation";
    std::string extendedKeyUsage;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    std::vector<std::string> emailAddresses;
    bool certificateAuthority = false;
    // False leaves out the subject key identifier (with an empty key usage
    // and no other names: a certificate without extensions).
    bool subjectKeyIdentifier = true;
};

// A certificate with its private key.
class TestCertificate {
public:
    TestCertificate(ossl::UniquePtr<X509> certificate, ossl::UniquePtr<EVP_PKEY> key);

    X509* x509() const noexcept { return certificate_.get(); }
    EVP_PKEY* key() const noexcept { return key_.get(); }

    std::string certificatePem() const;
    std::string certificateDer() const;
    // PKCS#8 PEM; encrypted with AES-256 when a passphrase is given.
    std::string privateKeyPem(const std::string& passphrase = {}) const;
    // SHA-1 of the DER, 40 upper-case hexadecimal digits.
    std::string thumbprint() const;

private:
    ossl::UniquePtr<X509> certificate_;
    ossl::UniquePtr<EVP_PKEY> key_;
};

// A small certificate authority made at test time.
class TestCa {
public:
    explicit TestCa(const std::string& commonName = "Sidrel Test CA", KeyType keyType = KeyType::Ec);

    TestCertificate issue(const CertificateRequest& request) const;
    // A certificate signed by its own key (no CA involved).
    static TestCertificate selfSigned(const CertificateRequest& request);

    const TestCertificate& certificate() const noexcept { return certificate_; }

private:
    TestCertificate certificate_;
};

ossl::UniquePtr<EVP_PKEY> generateKey(KeyType type);

// One test CA for the whole test process.
const TestCa& sharedTestCa();

// A certificate of the shared CA with an EC key for this subject, issued
// once per process and kept, since making keys costs time.
const TestCertificate& sharedCertificate(const std::vector<std::pair<std::string, std::string>>& subject);

}  // namespace sidrel::test
