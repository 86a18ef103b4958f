/*
 * Checks the DateTime value type: conversion between civil fields and a tick count, refusal of
 * impossible dates, tick arithmetic with range checks, comparison, reading system_clock time
 * points, and conversion between UTC and local time. Parameterized suites run tables of civil
 * cases and zone cases through one test body each. Each test that depends on the local zone
 * installs one with ScopedTimeZone before it reads or prints local times.
 */
#include "base/DateTime.h"
#include "base/Error.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::seconds;
using test::kPolishTimeZone;
using test::ScopedTimeZone;

// One row of the civil table: the fields given to the constructor, the tick count they must map
// to, and the weekday and day of year that must come back from that tick count alone.
struct CivilCase {
    int year, month, day, hour, minute, second;
    // Sub-second part in ticks. The test expects millisecond() to be this divided by 10'000, so
    // 1'234'567 reads back as 123 ms.
    std::int64_t fraction;
    std::int64_t ticks;
    DayOfWeek dayOfWeek;
    int dayOfYear;
};

class DateTimeCivilTest : public testing::TestWithParam<CivilCase> {};

// Fields and ticks must agree both ways over the whole range, leap days and
// the ends included; the tick counts are those .NET gives.
TEST_P(DateTimeCivilTest, FieldsAndTicksAgree)
{
    const CivilCase& c = GetParam();
    // The value is built from fields and then rebuilt from the expected ticks alone, so each
    // direction of the mapping is checked on its own.
    const DateTime value(c.year, c.month, c.day, c.hour, c.minute, c.second, c.fraction);
    EXPECT_EQ(value.ticks(), c.ticks);
    const DateTime back(c.ticks);
    EXPECT_EQ(back.year(), c.year);
    EXPECT_EQ(back.month(), c.month);
    EXPECT_EQ(back.day(), c.day);
    EXPECT_EQ(back.hour(), c.hour);
    EXPECT_EQ(back.minute(), c.minute);
    EXPECT_EQ(back.second(), c.second);
    EXPECT_EQ(back.fractionTicks(), c.fraction);
    EXPECT_EQ(back.millisecond(), c.fraction / 10'000);
    EXPECT_EQ(back.dayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(back.dayOfYear(), c.dayOfYear);
}

// Rows cover the first tick and the Unix epoch. 1 March 1900 is day 60 because 1900 has no 29
// February. The rest are 29 February of a leap century year, the last second of a leap year (day
// 366) and the very last tick.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateTimeCivilTest,
    testing::Values(CivilCase{1, 1, 1, 0, 0, 0, 0, 0, DayOfWeek::Monday, 1},
                    CivilCase{1970, 1, 1, 0, 0, 0, 0, 621'355'968'000'000'000, DayOfWeek::Thursday, 1},
                    CivilCase{1900, 3, 1, 0, 0, 0, 0, 599'317'056'000'000'000, DayOfWeek::Thursday, 60},
                    CivilCase{2000, 2, 29, 12, 30, 15, 1'234'567, 630'874'242'151'234'567, DayOfWeek::Tuesday, 60},
                    CivilCase{2024, 12, 31, 23, 59, 59, 0, 638'712'863'990'000'000, DayOfWeek::Tuesday, 366},
                    CivilCase{9999, 12, 31, 23, 59, 59, 9'999'999, DateTime::kMaxTicks, DayOfWeek::Friday, 365}));

TEST(DateTimeTest, RefusesWhatTheCalendarDoesNotHave)
{
    // 2023 and 1900 have no 29 February, years must lie in 1..9999, and April has 30 days. Hour,
    // minute, second and fraction must stay below 24, 60, 60 and one second of ticks.
    EXPECT_THROW(DateTime(2023, 2, 29), ArgumentError);
    EXPECT_THROW(DateTime(1900, 2, 29), ArgumentError);
    EXPECT_THROW(DateTime(0, 1, 1), ArgumentError);
    EXPECT_THROW(DateTime(10000, 1, 1), ArgumentError);
    EXPECT_THROW(DateTime(2024, 13, 1), ArgumentError);
    EXPECT_THROW(DateTime(2024, 4, 31), ArgumentError);
    EXPECT_THROW(DateTime(2024, 1, 1, 24, 0, 0), ArgumentError);
    EXPECT_THROW(DateTime(2024, 1, 1, 0, 60, 0), ArgumentError);
    EXPECT_THROW(DateTime(2024, 1, 1, 0, 0, 60), ArgumentError);
    EXPECT_THROW(DateTime(2024, 1, 1, 0, 0, 0, DateTime::kTicksPerSecond), ArgumentError);
    // Raw tick counts must lie in 0..kMaxTicks.
    EXPECT_THROW(DateTime(-1), ArgumentError);
    EXPECT_THROW(DateTime(DateTime::kMaxTicks + 1), ArgumentError);
    EXPECT_TRUE(DateTime::isValidDate(2000, 2, 29));
    EXPECT_FALSE(DateTime::isValidDate(2100, 2, 29));
    EXPECT_EQ(DateTime::daysInMonth(2024, 2), 29);
    // An out-of-range month yields 0 here instead of throwing.
    EXPECT_EQ(DateTime::daysInMonth(2024, 0), 0);
}

TEST(DateTimeTest, ArithmeticIsExactAndStaysInRange)
{
    // Starts one hour before midnight on 28 February of a leap year. Adding a day and an hour
    // passes 29 February, so the sum lands on 1 March plus one tick.
    const DateTime start(2024, 2, 28, 23, 0, 0, DateTimeKind::Utc);
    const DateTime later = start + days(1) + hours(1) + DateTime::Ticks(1);
    EXPECT_EQ(later, DateTime(2024, 3, 1, 0, 0, 0, 1));
    // Adding durations keeps the Utc kind of the start value.
    EXPECT_EQ(later.kind(), DateTimeKind::Utc);
    EXPECT_EQ(later - start, days(1) + hours(1) + DateTime::Ticks(1));
    EXPECT_EQ(later - days(1) - hours(1) - DateTime::Ticks(1), start);
    // Stepping past 9999-12-31 or below tick 0 throws. So does a duration too large to add without
    // overflowing the tick count.
    EXPECT_THROW(DateTime(9999, 12, 31) + days(1), ArgumentError);
    EXPECT_THROW(DateTime() - DateTime::Ticks(1), ArgumentError);
    EXPECT_THROW(DateTime() + DateTime::Ticks(INT64_MAX), ArgumentError);
    // date() drops the time of day. timeOfDay() returns that time as a duration, down to the
    // single tick.
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, 10).date(), DateTime(2024, 5, 6));
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, 10).timeOfDay(), hours(7) + std::chrono::minutes(8) + seconds(9) +
                                                                 DateTime::Ticks(10));
}

TEST(DateTimeTest, ComparisonLooksAtTicksOnly)
{
    // Same fields, different kinds: equality and ordering ignore the kind, so these two compare
    // equal.
    const DateTime utc(2024, 1, 1, DateTimeKind::Utc);
    const DateTime local(2024, 1, 1, DateTimeKind::Local);
    EXPECT_EQ(utc, local);
    EXPECT_LT(utc, local + seconds(1));
    EXPECT_GT(utc, local - DateTime::Ticks(1));
    EXPECT_EQ(utc.withKind(DateTimeKind::Local).kind(), DateTimeKind::Local);
}

TEST(DateTimeTest, TimePointsAreReadAsUtcOrLocal)
{
    // The local expectation below relies on this zone being one hour ahead of UTC at the epoch.
    const ScopedTimeZone zone(kPolishTimeZone);
    const std::chrono::system_clock::time_point epoch{};
    // A tick is 100 ns, so 199 ns is one tick with 99 ns left over, and truncation gives tick 1.
    const DateTime utc = DateTime::fromTimePointUtc(epoch + std::chrono::nanoseconds(199));
    EXPECT_EQ(utc, DateTime(1970, 1, 1, 0, 0, 0, 1));  // below a tick is dropped
    EXPECT_EQ(utc.kind(), DateTimeKind::Utc);
    const DateTime local = DateTime::fromTimePointLocal(epoch);
    EXPECT_EQ(local, DateTime(1970, 1, 1, 1, 0, 0));
    EXPECT_EQ(local.kind(), DateTimeKind::Local);
    // Time points before the epoch are read too: one second back crosses into 1969.
    EXPECT_EQ(DateTime::fromTimePointUtc(epoch - seconds(1)), DateTime(1969, 12, 31, 23, 59, 59));
}

// One conversion: the zone to install as a TZ string, the input, the direction, and the expected
// result with its kind.
struct ZoneCase {
    const char* zone;
    DateTime from;
    bool toUniversal;  // else to local
    DateTime expected;
};

class DateTimeZoneTest : public testing::TestWithParam<ZoneCase> {};

// Conversions follow the zone's rules on both sides of its clock changes;
// a skipped or repeated local time takes the standard-time offset.
TEST_P(DateTimeZoneTest, ConvertsByTheProcessTimeZone)
{
    const ZoneCase& c = GetParam();
    const ScopedTimeZone zone(c.zone);
    const DateTime converted = c.toUniversal ? c.from.toUniversalTime() : c.from.toLocalTime();
    // Compares ISO text instead of values. Equality looks at ticks only, while the text also shows
    // Z or the local offset, so the kind is checked as well.
    EXPECT_EQ(converted.toIsoString(), c.expected.toIsoString());
    EXPECT_EQ(converted.kind(), c.toUniversal ? DateTimeKind::Utc : DateTimeKind::Local);
}

constexpr auto kUtc = DateTimeKind::Utc;
constexpr auto kLocal = DateTimeKind::Local;
constexpr auto kUnspecified = DateTimeKind::Unspecified;
// POSIX TZ rule: five hours behind UTC, with daylight time from the second Sunday of March to the
// first Sunday of November.
const char* const kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// In the Polish zone the spring change falls at 01:00 UTC: 00:59:59 UTC is still 01:59:59 local,
// and one second later is 03:00 local. In the clamping rows, 01:00 UTC on the first day minus five
// hours would fall before tick 0, so the result is tick 0. The last local hour plus five hours
// would pass kMaxTicks, so it becomes kMaxTicks.
INSTANTIATE_TEST_SUITE_P(
    Zones, DateTimeZoneTest,
    testing::Values(
        ZoneCase{kPolishTimeZone, DateTime(2024, 1, 15, 12, 0, 0, kUtc), false, DateTime(2024, 1, 15, 13, 0, 0, kLocal)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 7, 15, 12, 0, 0, kUtc), false, DateTime(2024, 7, 15, 14, 0, 0, kLocal)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 3, 31, 0, 59, 59, kUtc), false,
                 DateTime(2024, 3, 31, 1, 59, 59, kLocal)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 3, 31, 1, 0, 0, kUtc), false, DateTime(2024, 3, 31, 3, 0, 0, kLocal)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 7, 15, 14, 0, 0, kLocal), true, DateTime(2024, 7, 15, 12, 0, 0, kUtc)},
        // skipped hour, repeated hour, and the hour before the repetition
        ZoneCase{kPolishTimeZone, DateTime(2024, 3, 31, 2, 30, 0, kLocal), true, DateTime(2024, 3, 31, 1, 30, 0, kUtc)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 10, 27, 2, 30, 0, kLocal), true,
                 DateTime(2024, 10, 27, 1, 30, 0, kUtc)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 10, 27, 1, 30, 0, kLocal), true,
                 DateTime(2024, 10, 26, 23, 30, 0, kUtc)},
        // an unspecified kind is local to toUniversalTime and UTC to toLocalTime
        ZoneCase{kPolishTimeZone, DateTime(2024, 1, 15, 12, 0, 0, kUnspecified), true,
                 DateTime(2024, 1, 15, 11, 0, 0, kUtc)},
        ZoneCase{kPolishTimeZone, DateTime(2024, 1, 15, 12, 0, 0, kUnspecified), false,
                 DateTime(2024, 1, 15, 13, 0, 0, kLocal)},
        ZoneCase{kNewYork, DateTime(2024, 1, 15, 3, 0, 0, kUtc), false, DateTime(2024, 1, 14, 22, 0, 0, kLocal)},
        ZoneCase{"UTC0", DateTime(2024, 1, 15, 3, 0, 0, kLocal), true, DateTime(2024, 1, 15, 3, 0, 0, kUtc)},
        // results beyond the range are clamped
        ZoneCase{kNewYork, DateTime(1, 1, 1, 1, 0, 0, kUtc), false, DateTime(1, 1, 1, 0, 0, 0, kLocal)},
        ZoneCase{kNewYork, DateTime(9999, 12, 31, 23, 0, 0, kLocal), true,
                 DateTime(DateTime::kMaxTicks, DateTimeKind::Utc)}));

TEST(DateTimeTest, IsoTextCarriesTheKind)
{
    // Local text takes the offset in force on that date: +02:00 in May and +01:00 in December in
    // this zone. Fractions lose trailing zeros, so 1'234'500 ticks print as .12345. An Unspecified
    // kind gets no suffix, and year 24 is padded to four digits.
    const ScopedTimeZone zone(kPolishTimeZone);
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, kUtc).toIsoString(), "2024-05-06T07:08:09Z");
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, 1'234'500, kUtc).toIsoString(), "2024-05-06T07:08:09.12345Z");
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, 1, kUnspecified).toIsoString(), "2024-05-06T07:08:09.0000001");
    EXPECT_EQ(DateTime(2024, 5, 6, 7, 8, 9, kLocal).toIsoString(), "2024-05-06T07:08:09+02:00");
    EXPECT_EQ(DateTime(24, 12, 6, kLocal).toIsoString(), "0024-12-06T00:00:00+01:00");
    // From here the New York rule is in force, so a January local time prints -05:00.
    const ScopedTimeZone newYork(kNewYork);
    EXPECT_EQ(DateTime(2024, 1, 6, kLocal).toIsoString(), "2024-01-06T00:00:00-05:00");
}

}  // namespace
}  // namespace sidrel
