/*
 * Sets TZ and calls tzset so the C library's time conversions use the new zone at once;
 * destruction restores or unsets TZ and calls tzset again.
 */
#include "support/ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace sidrel::test {

ScopedTimeZone::ScopedTimeZone(const std::string& zone)
{
    if (const char* current = std::getenv("TZ"))
        previous_ = current;
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (previous_)
        setenv("TZ", previous_->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace sidrel::test
