/*
 * Implements DateTime as a count of 100-nanosecond ticks from 0001-01-01. Dates convert to and
 * from days with era-based formulas counted from 1970-01-01, shifted by kUnixEpochDays. Public
 * constructors validate their input and throw; internal paths use the Unchecked constructor after
 * they have range-checked or clamped a value themselves. Time zone conversions call tzset and then
 * read the C library's localtime_r and timegm, and offsetOfLocalTime resolves a wall-clock time to
 * its offset. The field accessors divide the ticks, and toIsoString builds its text from those
 * fields.
 */
#include "base/DateTime.h"

#include "base/Clock.h"
#include "base/Error.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace sidrel {
namespace {

// One day is the distance offsetOfLocalTime probes on either side of a local time.
constexpr std::int64_t kSecondsPerDay = 86'400;
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochDays = 719'162;

struct CivilDate {
    int year;
    int month;
    int day;
};

// Rounds toward negative infinity: floorDivide(-1, 400) is -1, where -1 / 400 gives 0.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) noexcept
{
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) noexcept
{
    // Counts years from March, so January and February belong to the year before and a leap day is
    // the last day of its year.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // Days before the month with March as month 0: April gives (153 + 2) / 5 = 31. Example
    // 1970-01-01: month 1 becomes shifted month 10, giving 1532 / 5 = 306.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146'097 is the days in 400 years; 719'468 is 719'162 (0001-01-01 to 1970-01-01) plus the 306
    // days from 0000-03-01 to 0001-01-01. Tracing 1970-01-01: era 4, yearOfEra 369, dayOfEra
    // 135'080, 584'388 + 135'080 - 719'468 = 0.
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDate civilFromDays(std::int64_t daysSinceUnixEpoch) noexcept
{
    const std::int64_t z = daysSinceUnixEpoch + 719'468;
    const std::int64_t era = floorDivide(z, 146'097);
    const std::int64_t dayOfEra = z - era * 146'097;
    // Removes the leap days inside the era before dividing by 365: 1460 is one day less than four
    // years, 36'524 the days in a century, 146'096 the last day of the era.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // Adds back the year that daysFromCivil took off for January and February.
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::int64_t clampTicks(std::int64_t ticks) noexcept
{
    // Conversion results are clamped to the range rather than throwing, as the header states.
    return std::clamp(ticks, DateTime::kMinTicks, DateTime::kMaxTicks);
}

[[noreturn]] void throwOutOfRange()
{
    throw ArgumentError("Wynik dodawania lub odejmowania leży poza zakresem daty i czasu.");
}

// Seconds since 1970-01-01 00:00 of the tick count, rounded down.
std::int64_t unixSeconds(std::int64_t ticks) noexcept
{
    // Floors, so a tick count one below 1970 gives second -1 rather than 0.
    return floorDivide(ticks - DateTime::kUnixEpochTicks, DateTime::kTicksPerSecond);
}

struct ZoneState {
    std::int64_t offsetSeconds = 0;  // local minus UTC
    bool daylightSaving = false;
};

// The process time zone's offset at a UTC instant.
ZoneState zoneStateAt(std::int64_t utcSeconds) noexcept
{
    const auto instant = static_cast<std::time_t>(utcSeconds);
    std::tm fields{};
    // If the C library cannot break the instant down, the offset is 0 with no daylight saving, so
    // the time is read as UTC.
    if (!localtime_r(&instant, &fields))
        return {};
    const bool daylightSaving = fields.tm_isdst > 0;  // timegm below clears it
    // timegm reads the local fields as if they were UTC, so the difference is the offset. Example:
    // 12:00 UTC in a +2h zone gives fields of 14:00, and timegm returns utcSeconds + 7200.
    return {static_cast<std::int64_t>(timegm(&fields)) - utcSeconds, daylightSaving};
}

// The offset of a local wall-clock time. The offsets a day before and a day
// after are the only candidates (zones do not change twice within two
// days); a candidate fits when the instant it gives has that offset.
std::int64_t offsetOfLocalTime(std::int64_t localSeconds) noexcept
{
    // The local seconds, taken as instants a day away, give the offsets that hold on each side of
    // any change near this time.
    const ZoneState before = zoneStateAt(localSeconds - kSecondsPerDay);
    const ZoneState after = zoneStateAt(localSeconds + kSecondsPerDay);
    // Equal offsets: no change is near, and the only candidate is that offset.
    if (before.offsetSeconds == after.offsetSeconds)
        return before.offsetSeconds;
    // A candidate fits when the UTC instant it gives has that same offset. For a forward change at
    // 02:00 local from +1h to +2h, local 02:30 fails with both candidates (skipped); for a
    // backward change it fits with both (repeated).
    const bool beforeFits = zoneStateAt(localSeconds - before.offsetSeconds).offsetSeconds == before.offsetSeconds;
    const bool afterFits = zoneStateAt(localSeconds - after.offsetSeconds).offsetSeconds == after.offsetSeconds;
    if (beforeFits != afterFits)
        return beforeFits ? before.offsetSeconds : after.offsetSeconds;
    // Repeated (both fit) or skipped (neither fits): standard time.
    if (before.daylightSaving && !after.daylightSaving)
        return after.offsetSeconds;
    return before.offsetSeconds;
}

std::int64_t ticksOf(int year, int month, int day, int hour, int minute, int second, std::int64_t fractionTicks)
{
    // isValidDate also limits the year to 1..9999, so the ticks computed below always lie within
    // kMinTicks..kMaxTicks.
    if (!DateTime::isValidDate(year, month, day))
        throw ArgumentError("Rok, miesiąc i dzień nie tworzą poprawnej daty.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || fractionTicks < 0 ||
        fractionTicks >= DateTime::kTicksPerSecond)
        throw ArgumentError("Godzina, minuta i sekunda nie tworzą poprawnego czasu.");
    // daysFromCivil counts from 1970; adding kUnixEpochDays counts from 0001-01-01, so 0001-01-01
    // gives day 0 and tick 0.
    const std::int64_t days = daysFromCivil(year, month, day) + kUnixEpochDays;
    const std::int64_t seconds = (days * 24 + hour) * 3600 + minute * 60 + second;
    return seconds * DateTime::kTicksPerSecond + fractionTicks;
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind)
{
    // Only this public tick constructor checks the range; internal code uses the Unchecked
    // constructor once it has checked the value itself.
    if (ticks < kMinTicks || ticks > kMaxTicks)
        throw ArgumentError("Liczba taktów leży poza zakresem daty i czasu.");
}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : DateTime(year, month, day, 0, 0, 0, 0, kind)
{
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : DateTime(year, month, day, hour, minute, second, 0, kind)
{
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, std::int64_t fractionTicks,
                   DateTimeKind kind)
    : ticks_(ticksOf(year, month, day, hour, minute, second, fractionTicks)), kind_(kind)
{
}

DateTime DateTime::fromTimePointUtc(std::chrono::system_clock::time_point instant)
{
    // Floors to whole ticks, also before 1970, then clamps an instant outside the range instead of
    // throwing.
    const auto sinceEpoch = std::chrono::floor<Ticks>(instant.time_since_epoch());
    return DateTime(clampTicks(kUnixEpochTicks + sinceEpoch.count()), DateTimeKind::Utc, Unchecked{});
}

DateTime DateTime::fromTimePointLocal(std::chrono::system_clock::time_point instant)
{
    return fromTimePointUtc(instant).toLocalTime();
}

DateTime DateTime::now()
{
    return Clock::now();
}

DateTime DateTime::utcNow()
{
    return Clock::utcNow();
}

DateTime DateTime::today()
{
    return Clock::today();
}

bool DateTime::isLeapYear(int year) noexcept
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DateTime::daysInMonth(int year, int month) noexcept
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This check also keeps the kDays index in bounds; a result of 0 lets no day pass isValidDate.
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateTime::isValidDate(int year, int month, int day) noexcept
{
    return day >= 1 && day <= daysInMonth(year, month);
}

DateTime DateTime::toUniversalTime() const
{
    if (kind_ == DateTimeKind::Utc)
        return *this;
    // Makes the C library read TZ again, so a changed setting applies to this call.
    tzset();
    // The ticks are wall-clock time, so read as Unix seconds they are local seconds. An
    // Unspecified value reaches this line and is therefore treated as local.
    const std::int64_t offset = offsetOfLocalTime(unixSeconds(ticks_));
    return DateTime(clampTicks(ticks_ - offset * kTicksPerSecond), DateTimeKind::Utc, Unchecked{});
}

std::optional<DateTime> DateTime::localFromOffset(const DateTime& written, int offsetMinutes)
{
    // Computed in 64 bits: writing 10:00 with offset +120 gives 08:00 UTC.
    const std::int64_t utcTicks = written.ticks() - std::int64_t{offsetMinutes} * 60 * kTicksPerSecond;
    // Checked here because the tick constructor below would throw instead of giving nothing.
    if (utcTicks < kMinTicks || utcTicks > kMaxTicks)
        return std::nullopt;
    return DateTime(utcTicks, DateTimeKind::Utc).toLocalTime();
}

DateTime DateTime::toLocalTime() const
{
    if (kind_ == DateTimeKind::Local)
        return *this;
    tzset();
    // A UTC instant has exactly one offset, so no candidates are needed in this direction.
    const std::int64_t offset = zoneStateAt(unixSeconds(ticks_)).offsetSeconds;
    return DateTime(clampTicks(ticks_ + offset * kTicksPerSecond), DateTimeKind::Local, Unchecked{});
}

DateTime DateTime::date() const noexcept
{
    // Ticks are never negative, so the remainder is the time of day.
    return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_, Unchecked{});
}

int DateTime::year() const noexcept
{
    return civilFromDays(ticks_ / kTicksPerDay - kUnixEpochDays).year;
}

int DateTime::month() const noexcept
{
    return civilFromDays(ticks_ / kTicksPerDay - kUnixEpochDays).month;
}

int DateTime::day() const noexcept
{
    return civilFromDays(ticks_ / kTicksPerDay - kUnixEpochDays).day;
}

int DateTime::dayOfYear() const noexcept
{
    const int currentYear = year();
    // Example: 1970-02-01 is day 31 after 1970, and daysFromCivil(1970, 1, 1) is 0, so the result
    // is 31 + 1 = 32.
    return static_cast<int>(ticks_ / kTicksPerDay - daysFromCivil(currentYear, 1, 1) - kUnixEpochDays) + 1;
}

DayOfWeek DateTime::dayOfWeek() const noexcept
{
    // 0001-01-01 was a Monday.
    return static_cast<DayOfWeek>((ticks_ / kTicksPerDay + 1) % 7);
}

int DateTime::hour() const noexcept
{
    return static_cast<int>(ticks_ / (3600 * kTicksPerSecond) % 24);
}

int DateTime::minute() const noexcept
{
    return static_cast<int>(ticks_ / (60 * kTicksPerSecond) % 60);
}

int DateTime::second() const noexcept
{
    return static_cast<int>(ticks_ / kTicksPerSecond % 60);
}

int DateTime::millisecond() const noexcept
{
    // 10'000 ticks make one millisecond.
    return static_cast<int>(ticks_ / 10'000 % 1000);
}

int DateTime::fractionTicks() const noexcept
{
    return static_cast<int>(ticks_ % kTicksPerSecond);
}

DateTime DateTime::operator+(Ticks duration) const
{
    std::int64_t result = 0;
    // A sum that wraps int64 and a sum outside the range both throw; the builtin reports the wrap
    // before the range is checked.
    if (__builtin_add_overflow(ticks_, duration.count(), &result) || result < kMinTicks || result > kMaxTicks)
        throwOutOfRange();
    return DateTime(result, kind_, Unchecked{});
}

DateTime DateTime::operator-(Ticks duration) const
{
    std::int64_t result = 0;
    if (__builtin_sub_overflow(ticks_, duration.count(), &result) || result < kMinTicks || result > kMaxTicks)
        throwOutOfRange();
    return DateTime(result, kind_, Unchecked{});
}

std::string DateTime::toIsoString() const
{
    const CivilDate date = civilFromDays(ticks_ / kTicksPerDay - kUnixEpochDays);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day, hour(),
                  minute(), second());
    std::string text = buffer;
    if (const int fraction = fractionTicks(); fraction != 0) {
        std::snprintf(buffer, sizeof buffer, ".%07d", fraction);
        std::string digits = buffer;
        // The fraction is not zero, so a nonzero digit is always found: 5'000'000 prints as
        // ".5000000" and is cut to ".5".
        digits.erase(digits.find_last_not_of('0') + 1);
        text += digits;
    }
    if (kind_ == DateTimeKind::Utc) {
        text += 'Z';
    } else if (kind_ == DateTimeKind::Local) {
        // Local minus UTC in minutes: 7200 seconds gives 120, written "+02:00"; -90 gives
        // "-01:30".
        const std::int64_t offsetMinutes = (ticks_ - toUniversalTime().ticks()) / (60 * kTicksPerSecond);
        const std::int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
        std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                      static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
        text += buffer;
    }
    return text;
}

}  // namespace sidrel
