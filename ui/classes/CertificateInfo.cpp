/*
 * Builds the pictures and the sort key of a grid row from the certificate's flags, validity end
 * and pick count, and reads and counts picks in a registry subkey, one value per serial-number
 * text. Both static methods go through rankingKey, so reading and counting always meet the same
 * value. UpdateRanking leaves the rank_ of rows already built unchanged: only a row built
 * afterwards, which calls GetRanking again, shows the new count and sorts by it.
 */
#include "classes/CertificateInfo.h"

#include "images/Images.h"

#include <QLocale>

#include <limits>

namespace sidrel::ui {
namespace {

// The one place that names the subkey below the dialog's key, shared by the read and the count.
RegistryKey rankingKey(const RegistryKey& key)
{
    return key.CreateSubKey(CertificateInfo::kRankingKeyName);
}

}  // namespace

CertificateInfo::CertificateInfo(sidrel::Certificate certificate, const std::optional<RegistryKey>& key)
    : sidrel::CertificateInfo(std::move(certificate)), rank_(GetRanking(key, Certificate()))
{
}

std::string_view CertificateInfo::StatusIconName() const noexcept
{
    // Any exception while reading the flags yields the error picture, so the method can keep its
    // noexcept promise.
    try {
        const CertificateFlags flags = Flags();
        // The checks run from the gravest down: a certificate not for signing shows the remove
        // picture even when it has also expired.
        if (!hasFlag(flags, CertificateFlags::ForSigning))
            return "certificate_business_remove";
        if (hasFlag(flags, CertificateFlags::Expired))
            return "certificate_business_warning";
        if (hasFlag(flags, CertificateFlags::ExpireSoon))
            return "certificate_business_time";
        return "certificate_business_ok";
    } catch (...) {
        return "certificate_business_error";
    }
}

QPixmap CertificateInfo::StatusIcon() const
{
    return Images::pixmap(StatusIconName());
}

std::string_view CertificateInfo::PrivateKeyIconName() const noexcept
{
    return Certificate().PrivateKeyExists() ? "key_ok" : "key_error";
}

QPixmap CertificateInfo::PrivateKeyIcon() const
{
    return Images::pixmap(PrivateKeyIconName());
}

QString CertificateInfo::Order() const
{
    const bool forSigning = hasFlag(Flags(), CertificateFlags::ForSigning);
    // Subtracting from the maximum turns an ascending text sort into a descending one by picks:
    // rank 0 gives "FFFFFFFF" and rank 2 gives "FFFFFFFD", which sorts first.
    const std::uint32_t rankComplement = std::numeric_limits<std::uint32_t>::max() - rank_;
    // Taken in universal time, so end dates given in different zones compare on one clock.
    const auto endTicks = static_cast<std::uint64_t>(Certificate().NotAfter().toUniversalTime().ticks());
    const std::uint64_t endComplement = std::numeric_limits<std::uint64_t>::max() - endTicks;
    // The end part is zero-padded to 16 digits so that it compares as a number in text order. With
    // the same prefix, more end ticks give a smaller complement and sort first.
    return QString(forSigning ? QStringLiteral("A") : QStringLiteral("B")) +
           QString::number(rankComplement, 16).toUpper() + QLocale().toUpper(QString::fromStdString(ForWho())) +
           QStringLiteral("%1").arg(endComplement, 16, 16, QLatin1Char('0')).toUpper();
}

std::uint32_t CertificateInfo::GetRanking(const std::optional<RegistryKey>& key, const sidrel::Certificate& certificate)
{
    if (!key)
        return 0;
    const auto value = rankingKey(*key).GetValue(certificate.SerialNumberText());
    if (!value || value->kind() != RegistryValueKind::DWord)
        return 0;
    return value->asDWord();
}

void CertificateInfo::UpdateRanking(const std::optional<RegistryKey>& key, const sidrel::Certificate& certificate)
{
    if (!key)
        return;
    // The callback gets the stored value, if any, and returns the one to write. No value gives 1,
    // a stored 5 gives 6, and a value of another kind is replaced by the DWORD 1.
    rankingKey(*key).UpdateValue(certificate.SerialNumberText(), [](const std::optional<RegistryValue>& current) {
        std::uint32_t count = 0;
        if (current && current->kind() == RegistryValueKind::DWord)
            count = current->asDWord();
        // At the maximum the count stays put. Wrapping to 0 would give the most-picked certificate
        // the largest complement, sorting it last.
        if (count < std::numeric_limits<std::uint32_t>::max())
            ++count;
        return RegistryValue::dword(count);
    });
}

}  // namespace sidrel::ui
