#pragma once

#include <cstdint>

namespace sidrel::ui::TrustedProfile {

// The state of the browser's current navigation, as the Trusted Profile
// dialog shows it.
enum class BrowserStage : std::int32_t {
    // The browser is being started.
    Initializing = 0,
    // A page is loading.
    NavigationStarting = 1,
    // The last navigation completed.
    NavigationSuccess = 2,
    // The last navigation failed.
    NavigationError = 3,
};

}  // namespace sidrel::ui::TrustedProfile
