#pragma once

#include "base/DateTime.h"
#include "base/Visibility.h"

#include <cstdint>
#include <optional>

namespace sidrel {

// The source of "now" for the whole system. Tests fix it with an Override.
class SIDREL_CXX_API Clock {
public:
    static DateTime utcNow();  // Utc
    static DateTime now();     // Local
    static DateTime today();   // local midnight, Local

    // While it lives, the clock stands still at the instant it was given
    // (moved only by set and advance). Overrides nest; each restores what
    // was in force before it.
    class SIDREL_CXX_API Override {
    public:
        // An Unspecified instant counts as local.
        explicit Override(DateTime instant);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

        void set(DateTime instant);
        void advance(DateTime::Ticks duration);

    private:
        std::optional<std::int64_t> previous_;
    };
};

}  // namespace sidrel
