#pragma once

#include "base/Visibility.h"

#include <string>
#include <string_view>

namespace sidrel {

// An https origin named in a setting: scheme, host and an optional port,
// such as "https://127.0.0.1:8443". Returns it without a trailing "/".
// Throws UriFormatError saying that `subject` must be the beginning of an
// https address, like `example`, when `text` is anything else (another
// scheme, a path, a query, a fragment or user information).
SIDREL_CXX_API std::string httpsOrigin(std::string_view text, std::string_view subject, std::string_view example);

}  // namespace sidrel
