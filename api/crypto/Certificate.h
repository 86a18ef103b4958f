#pragma once

#include "base/DateTime.h"
#include "base/Visibility.h"
#include "crypto/CertificateExtension.h"
#include "crypto/KeyUsageFlags.h"
#include "crypto/OpenSsl.h"
#include "crypto/SigningKey.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidrel {

// An X.509 certificate. Copies share one OpenSSL object by its reference
// count, so a copy is cheap; the friendly name belongs to each copy. A
// default-constructed Certificate holds no certificate: its accessors throw
// InvalidOperationError. Two certificates are equal when their DER is.
class SIDREL_CXX_API Certificate {
public:
    Certificate() noexcept = default;
    // Shares the object (takes a reference of its own); null gives no certificate.
    explicit Certificate(::X509* certificate) noexcept;
    // Takes over the object.
    explicit Certificate(ossl::UniquePtr<::X509> certificate) noexcept;
    Certificate(const Certificate& other);
    Certificate& operator=(const Certificate& other);
    Certificate(Certificate&&) noexcept = default;
    Certificate& operator=(Certificate&&) noexcept = default;
    ~Certificate();

    // Throw CryptoError for data that is not exactly one certificate.
    static Certificate fromDer(std::string_view der);
    // The first certificate of a PEM text.
    static Certificate fromPem(std::string_view pem);
    // PEM when the data holds a PEM header, else DER.
    static Certificate fromData(std::string_view data);

    bool isNull() const noexcept { return !x509_; }
    explicit operator bool() const noexcept { return x509_ != nullptr; }

    std::string Der() const;
    // SHA-1 of the DER, 40 upper-case hexadecimal digits.
    std::string Thumbprint() const;
    // The content bytes of the encoded serial number as upper-case
    // hexadecimal, most significant first; a leading 00 byte that keeps a
    // serial positive is kept, as Windows shows it.
    std::string SerialNumberText() const;
    // The names in the Windows X.500 string form (toWindowsNameText).
    std::string SubjectName() const;
    std::string IssuerName() const;
    // The Windows simple display name: the first common name of the subject,
    // else its first organisational unit, organisation or e-mail address
    // attribute (in this order of preference, each searched in encoded
    // order), else the first e-mail address of the subject alternative
    // name, else the empty text.
    std::string SimpleDisplayName() const;
    // The validity period, Utc kind (toLocalTime() gives the local times).
    DateTime NotBefore() const;
    DateTime NotAfter() const;
    // The bits of the first key-usage extension; absent without one (a
    // value that does not decode counts as no bits).
    std::optional<KeyUsageFlags> KeyUsage() const;
    // The purposes of the first extended-key-usage extension as dotted
    // OIDs; empty without one.
    std::vector<std::string> ExtendedKeyUsages() const;
    // Every extension in stored order.
    std::vector<CertificateExtension> Extensions() const;
    // The subject public key (owned by the certificate); null when OpenSSL
    // cannot read it.
    EVP_PKEY* PublicKey() const;
    // The OpenSSL object (owned by the certificate); null without one.
    ::X509* X509() const noexcept { return x509_.get(); }

    // The name a certificate store gives it; empty unless one was set.
    const std::string& FriendlyName() const noexcept { return friendlyName_; }
    void setFriendlyName(std::string name) { friendlyName_ = std::move(name); }

    // Where the private key of this certificate is, as the store that listed
    // it found it; null when it has none.
    const std::shared_ptr<const KeySource>& PrivateKey() const noexcept { return keySource_; }
    bool PrivateKeyExists() const noexcept { return keySource_ != nullptr; }
    void setPrivateKey(std::shared_ptr<const KeySource> source) { keySource_ = std::move(source); }

    bool operator==(const Certificate& other) const noexcept;

private:
    const ::X509* require() const;

    ossl::UniquePtr<::X509> x509_;
    std::string friendlyName_;
    std::shared_ptr<const KeySource> keySource_;
};

// A name in the Windows X.500 string form: the RDNs in the reverse of
// their encoded order joined by ", ", the attributes of a multi-valued RDN
// joined by " + ", each written TYPE=value with the Windows attribute name
// (OID.x.y.z for a type Windows has no name for). A value that is empty,
// begins or ends with white space, or holds any of , + = " \n < > # ; is
// put in double quotes with each " doubled. A value that is no character
// string is written # and the hexadecimal of its encoding.
SIDREL_CXX_API std::string toWindowsNameText(const X509_NAME* name);

}  // namespace sidrel
