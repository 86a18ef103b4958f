#pragma once

#include "base/FlagsEnum.h"

#include <QString>

#include <cstdint>

class QUrl;

namespace sidrel::ui::TrustedProfile {

// The parts of an absolute address that a comparison looks at.
enum class UriComponents : std::uint32_t {
    None = 0,
    Scheme = 1,
    UserInfo = 2,
    Host = 4,
    Port = 8,
    Path = 16,
    Query = 32,
    Fragment = 64,
    // Where a page comes from: any path on it.
    Origin = Scheme | Host | Port,
    // One page, whatever its query and fragment.
    OriginAndPath = Origin | Path,
    All = Scheme | UserInfo | Host | Port | Path | Query | Fragment,
};

// One component of `address` in the form addresses are compared in:
// percent-escapes decoded except where the character has a reserved
// meaning in that component (a "%2F" in a path stays escaped), a port equal
// to the scheme's default counted as no port (""), and an empty path of an
// address with a host read as "/". `component` names one component only.
QString comparableComponent(const QUrl& address, UriComponents component);

// True when every component of `which` is the same in both addresses,
// compared without regard to letter case (Unicode case folding, whatever
// the process locale).
bool sameComponents(const QUrl& left, const QUrl& right, UriComponents which);

}  // namespace sidrel::ui::TrustedProfile

namespace sidrel {

template <>
struct IsFlagsEnum<ui::TrustedProfile::UriComponents> : std::true_type {};

}  // namespace sidrel
