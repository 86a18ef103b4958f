#pragma once

#include "trustedprofile/UriComponents.h"

#include <QUrl>

#include <optional>
#include <string_view>

namespace sidrel::ui::TrustedProfile {

// One address entry of a page kind: an absolute address and the components
// a match compares, or an empty entry that never matches.
struct StageUrlAttribute {
    // The empty entry: no address, all components.
    StageUrlAttribute() = default;
    // Throws UriFormatError when `address` is not an absolute address.
    StageUrlAttribute(std::string_view address, UriComponents compare);

    std::optional<QUrl> Value;
    UriComponents Compare = UriComponents::All;

    // True when the entry has an address and `address` has the same
    // components of the entry's set.
    bool matches(const QUrl& address) const;
};

}  // namespace sidrel::ui::TrustedProfile
