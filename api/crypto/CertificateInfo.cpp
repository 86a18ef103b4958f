/*
 * Summarises a Certificate for a selection list. The constructor computes the flags once through
 * flagsOf and stores them. The name, date and serial getters read the certificate again at every
 * call, while Comment is built from the stored flags. kProperties gives the property names with
 * their Polish captions, in getter order.
 */
#include "crypto/CertificateInfo.h"

#include "base/Clock.h"
#include "base/Error.h"

#include <algorithm>
#include <vector>

namespace sidrel {
namespace {

constexpr PropertyDescriptor kProperties[] = {
    {"ForWho", "Wystawiony dla"},
    {"FromWho", "Wystawiony przez"},
    {"ValidFrom", "Ważny od"},
    {"ValidTo", "Ważny do"},
    {"ID", "Numer seryjny"},
    {"Certificate", "", false},
    {"Flags", "", false},
    {"Comment", "", false},
};

}  // namespace

// The null check runs on the member after the move, and the flags are computed only for a set
// certificate.
CertificateInfo::CertificateInfo(sidrel::Certificate certificate) : certificate_(std::move(certificate))
{
    if (certificate_.isNull())
        throw ArgumentNullError("certificate");
    flags_ = flagsOf(certificate_);
}

CertificateInfo::~CertificateInfo() = default;

std::string CertificateInfo::ForWho() const
{
    return certificate_.SimpleDisplayName();
}

std::string CertificateInfo::FromWho() const
{
    return certificate_.IssuerName();
}

DateTime CertificateInfo::ValidFrom() const
{
    return certificate_.NotBefore().toLocalTime();
}

DateTime CertificateInfo::ValidTo() const
{
    return certificate_.NotAfter().toLocalTime();
}

std::string CertificateInfo::ID() const
{
    return certificate_.SerialNumberText();
}

// For example, flags 0 give "Certyfikat nie jest przeznaczony do podpisywania.", and Expired
// without ForSigning gives "Certyfikat nie jest przeznaczony do podpisywania, jest
// przeterminowany."
std::string CertificateInfo::Comment() const
{
    std::vector<std::string> remarks;
    if (!hasFlag(flags_, CertificateFlags::ForSigning))
        remarks.emplace_back("nie jest przeznaczony do podpisywania");
    if (hasFlag(flags_, CertificateFlags::Expired))
        remarks.emplace_back("jest przeterminowany");
    if (hasFlag(flags_, CertificateFlags::ExpireSoon))
        remarks.emplace_back("niedługo straci ważność");
    if (remarks.empty())
        return {};
    std::string comment = "Certyfikat ";
    for (std::size_t i = 0; i < remarks.size(); ++i)
        comment += (i ? ", " : "") + remarks[i];
    return comment + ".";
}

std::span<const PropertyDescriptor> CertificateInfo::Properties() noexcept
{
    return kProperties;
}

CertificateFlags CertificateInfo::flagsOf(const sidrel::Certificate& certificate)
{
    // The validity as the list shows it, in local time, against the local
    // date and time read afresh for each comparison: a week ahead is the
    // same wall-clock time seven days later, whatever clock change lies
    // between.
    const DateTime validFrom = certificate.NotBefore().toLocalTime();
    const DateTime validTo = certificate.NotAfter().toLocalTime();
    CertificateFlags flags{};
    // Expired and ExpireSoon never both apply. For example, an end three days ahead gives
    // ExpireSoon, while an end already passed or a start still ahead gives Expired.
    if (validFrom > Clock::now() || validTo < Clock::now())
        flags |= CertificateFlags::Expired;
    else if (validTo < Clock::now() + kExpireSoonWindow)
        flags |= CertificateFlags::ExpireSoon;

    // One qualifying extension is enough, and flags are only ever added. A key-usage extension
    // without signing bits does not stop an extended-key-usage extension from setting ForSigning.
    // A certificate with neither extension never gets ForSigning.
    for (const auto& extension : certificate.Extensions()) {
        if (const auto usage = extension.keyUsage()) {
            if (any(*usage & (KeyUsageFlags::DigitalSignature | KeyUsageFlags::NonRepudiation)))
                flags |= CertificateFlags::ForSigning;
        } else if (const auto purposes = extension.extendedKeyUsages()) {
            if (std::any_of(purposes->begin(), purposes->end(), [](const std::string& purpose) {
                    return purpose == kDocumentSigningPurpose || purpose == kCodeSigningPurpose;
                }))
                flags |= CertificateFlags::ForSigning;
        }
    }
    return flags;
}

}  // namespace sidrel
