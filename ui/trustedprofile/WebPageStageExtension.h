#pragma once

#include "trustedprofile/StageUrlAttribute.h"
#include "trustedprofile/TrustedProfileHosts.h"
#include "trustedprofile/WebPageStage.h"

#include <QUrl>

#include <span>
#include <vector>

namespace sidrel::ui::TrustedProfile {

// The address entries of every page kind on one set of hosts, and the
// lookups on them. Made once (the dialog makes it when it is made, as the
// service client reads its host), then only read: every lookup is a pure
// function of its arguments.
class WebPageStageExtension {
public:
    explicit WebPageStageExtension(const TrustedProfileHosts& hosts);
    // The hosts of TrustedProfileHosts::fromEnvironment().
    static WebPageStageExtension fromEnvironment();

    // The kind of `address`: the first kind in declaration order one of
    // whose entries matches it, else Unknown. Never fails; an address that
    // is not absolute is Unknown.
    WebPageStage GetWebPageStage(const QUrl& address) const;
    // True when one of the entries of `member` matches `address`.
    bool Compare(WebPageStage member, const QUrl& address) const;
    // The address of the single entry of `member`. Throws
    // InvalidOperationError for a member with no entry with an address or
    // with several entries.
    QUrl Url(WebPageStage member) const;

    // Every entry of `member`, in order; empty for a value without a member.
    std::span<const StageUrlAttribute> GetAttributes(WebPageStage member) const;

    const TrustedProfileHosts& hosts() const noexcept { return hosts_; }

private:
    TrustedProfileHosts hosts_;
    // Indexed by the member's value.
    std::vector<std::vector<StageUrlAttribute>> entries_;
};

}  // namespace sidrel::ui::TrustedProfile
