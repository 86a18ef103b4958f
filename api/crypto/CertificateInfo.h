#pragma once

#include "base/DateTime.h"
#include "base/PropertyDescriptor.h"
#include "base/Visibility.h"
#include "crypto/Certificate.h"
#include "crypto/CertificateFlags.h"

#include <span>
#include <string>

namespace sidrel {

// A store certificate summarised for a person choosing a signing
// certificate: to whom and by whom it was issued, its validity, its serial
// number, its fitness for signing and a Polish comment explaining it. The
// certificate selection derives its row from it.
class SIDREL_CXX_API CertificateInfo {
public:
    // A certificate is offered as expiring soon this long before its end.
    static constexpr DateTime::Ticks kExpireSoonWindow = std::chrono::hours(7 * 24);
    static constexpr std::string_view kDocumentSigningPurpose = "1.3.6.1.4.1.311.10.3.12";
    static constexpr std::string_view kCodeSigningPurpose = "1.3.6.1.5.5.7.3.3";

    // Computes the flags once, reading the current time from Clock.
    // Throws ArgumentNullError when the certificate is not set.
    explicit CertificateInfo(sidrel::Certificate certificate);
    CertificateInfo(const CertificateInfo&) = default;
    CertificateInfo& operator=(const CertificateInfo&) = default;
    CertificateInfo(CertificateInfo&&) = default;
    CertificateInfo& operator=(CertificateInfo&&) = default;
    virtual ~CertificateInfo();

    // Read from the certificate at every call.
    std::string ForWho() const;    // the subject's simple display name
    std::string FromWho() const;   // the issuer's name, Windows X.500 string form
    DateTime ValidFrom() const;    // local time
    DateTime ValidTo() const;      // local time
    std::string ID() const;        // the serial number text

    const sidrel::Certificate& Certificate() const noexcept { return certificate_; }
    CertificateFlags Flags() const noexcept { return flags_; }
    // Composed from Flags at every call: "" when no remark applies, else
    // "Certyfikat " and the remarks joined by ", " and closed with ".".
    std::string Comment() const;

    // The properties in declaration order with their captions; the last
    // three are not shown.
    static std::span<const PropertyDescriptor> Properties() noexcept;

    // The flags of a certificate as of now.
    static CertificateFlags flagsOf(const sidrel::Certificate& certificate);

protected:
    void setCertificate(sidrel::Certificate certificate) { certificate_ = std::move(certificate); }
    void setFlags(CertificateFlags flags) noexcept { flags_ = flags; }

private:
    sidrel::Certificate certificate_;
    CertificateFlags flags_{};
};

}  // namespace sidrel
