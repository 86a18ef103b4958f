/*
 * Checks that Clock::Override pins the time reported by Clock and DateTime, nests, can be
 * advanced, and hands back the real clock when it leaves scope, with the time zone pinned so local
 * results are fixed.
 */
#include "base/Clock.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

using std::chrono::hours;

TEST(ClockTest, OverrideFixesNowAndRestoresOnLeaving)
{
    const test::ScopedTimeZone zone(test::kPolishTimeZone);
    const DateTime before = Clock::utcNow();
    {
        // At 22:30 UTC in June the zone is two hours ahead, so now and today already fall on the
        // next day.
        Clock::Override fixed(DateTime(2030, 6, 15, 22, 30, 0, DateTimeKind::Utc));
        EXPECT_EQ(Clock::utcNow(), DateTime(2030, 6, 15, 22, 30, 0));
        EXPECT_EQ(Clock::utcNow().kind(), DateTimeKind::Utc);
        EXPECT_EQ(Clock::now(), DateTime(2030, 6, 16, 0, 30, 0));
        EXPECT_EQ(Clock::now().kind(), DateTimeKind::Local);
        EXPECT_EQ(Clock::today(), DateTime(2030, 6, 16));
        EXPECT_EQ(DateTime::now(), Clock::now());
        {
            // an unspecified instant counts as local
            Clock::Override inner(DateTime(2031, 1, 1, 0, 0, 0));
            EXPECT_EQ(Clock::utcNow(), DateTime(2030, 12, 31, 23, 0, 0));
        }
        EXPECT_EQ(Clock::utcNow(), DateTime(2030, 6, 15, 22, 30, 0));
        fixed.advance(hours(2));
        EXPECT_EQ(DateTime::utcNow(), DateTime(2030, 6, 16, 0, 30, 0));
    }
    const DateTime after = Clock::utcNow();
    EXPECT_LE(before, after);
    EXPECT_LT(after - before, hours(1));
}

}  // namespace
}  // namespace sidrel
