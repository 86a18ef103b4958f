/*
 * utcNow reads the shared atomic override, with kNoOverride meaning the system clock is used. now
 * and today derive from utcNow, so one Override fixes all three. Each Override saves the value in
 * force and restores it on destruction, which lets overrides nest when destroyed in reverse order.
 */
#include "base/Clock.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace sidrel {
namespace {

constexpr std::int64_t kNoOverride = std::numeric_limits<std::int64_t>::min();

// UTC ticks of the fixed instant, or kNoOverride.
std::atomic<std::int64_t> overrideTicks{kNoOverride};

}  // namespace

DateTime Clock::utcNow()
{
    const std::int64_t fixed = overrideTicks.load();
    if (fixed != kNoOverride)
        return DateTime(fixed, DateTimeKind::Utc);
    return DateTime::fromTimePointUtc(std::chrono::system_clock::now());
}

DateTime Clock::now()
{
    return utcNow().toLocalTime();
}

DateTime Clock::today()
{
    return now().date();
}

Clock::Override::Override(DateTime instant)
{
    const std::int64_t previous = overrideTicks.load();
    // The sentinel is kept as an empty optional, so the destructor restores "no override".
    if (previous != kNoOverride)
        previous_ = previous;
    set(instant);
}

Clock::Override::~Override()
{
    overrideTicks.store(previous_.value_or(kNoOverride));
}

void Clock::Override::set(DateTime instant)
{
    overrideTicks.store(instant.toUniversalTime().ticks());
}

void Clock::Override::advance(DateTime::Ticks duration)
{
    set(utcNow() + duration);
}

}  // namespace sidrel
