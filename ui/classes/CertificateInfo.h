#pragma once

#include "crypto/CertificateInfo.h"
#include "registry/RegistryKey.h"

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace sidrel::ui {

// A row of the certificate grid: the certificate summary with its status
// and private-key pictures, its pick count (`Rank`) and its sort key
// (`Order`). The pick counts live below the dialog's registry key in the
// subkey "CertificateRanking", one REG_DWORD per serial-number text.
class CertificateInfo : public sidrel::CertificateInfo {
public:
    static constexpr std::string_view kRankingKeyName = "CertificateRanking";

    // Reads the rank once; without a key it is 0.
    CertificateInfo(sidrel::Certificate certificate, const std::optional<RegistryKey>& key);

    // Chosen at each read: not for signing, expired, expiring soon, fit;
    // the error picture when choosing fails.
    std::string_view StatusIconName() const noexcept;
    QPixmap StatusIcon() const;
    std::string_view PrivateKeyIconName() const noexcept;
    QPixmap PrivateKeyIcon() const;

    // "A" for a signing certificate, else "B"; the complement of Rank in
    // hexadecimal, so that more picks sort first; ForWho in upper case by
    // the user's culture; the complement of the end of validity's ticks in
    // 16 hexadecimal digits, so that a later end sorts first.
    QString Order() const;
    std::uint32_t Rank() const noexcept { return rank_; }

    // The pick count of `certificate`: 0 without a key or a value (a value
    // of another type than REG_DWORD counts as 0).
    static std::uint32_t GetRanking(const std::optional<RegistryKey>& key, const sidrel::Certificate& certificate);
    // Counts one pick, in one write transaction; nothing without a key. The
    // count stops at the largest 32-bit number.
    static void UpdateRanking(const std::optional<RegistryKey>& key, const sidrel::Certificate& certificate);

private:
    std::uint32_t rank_;
};

}  // namespace sidrel::ui
