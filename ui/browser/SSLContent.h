#pragma once

#include <cstdint>

namespace sidrel::ui::Controls {

// How the requests of the last completed main navigation went: the
// browser control's verdict behind the dialog's padlock.
enum class SSLContent : std::int32_t {
    // A main navigation is under way; the padlock stays as it was.
    Initial = 0,
    // No request was counted (also the verdict before the first page).
    NoSSL = 1,
    // At least one request went to an insecure address.
    Partial = 2,
    // Every counted request went to a secure address.
    Full = 3,
};

}  // namespace sidrel::ui::Controls
