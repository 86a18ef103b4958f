#pragma once

#include "base/Visibility.h"

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace sidrel {

// Whether a DateTime holds a time of UTC, of the process time zone, or
// neither stated.
enum class DateTimeKind { Unspecified, Utc, Local };

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A date and time of the proleptic Gregorian calendar between 0001-01-01
// 00:00 and 9999-12-31 23:59:59.9999999, counted in 100-nanosecond ticks,
// with a kind. Comparison and difference look at the ticks only, never at
// the kind; a caller that mixes kinds converts first.
class SIDREL_CXX_API DateTime {
public:
    // A duration in ticks. Seconds, minutes, hours and days convert to it
    // implicitly; finer durations need an explicit cast.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr std::int64_t kMinTicks = 0;
    static constexpr std::int64_t kMaxTicks = 3'652'059 * kTicksPerDay - 1;
    // Ticks of 1970-01-01 00:00.
    static constexpr std::int64_t kUnixEpochTicks = 719'162 * kTicksPerDay;

    // 0001-01-01 00:00, Unspecified.
    constexpr DateTime() noexcept = default;
    // Throws ArgumentError outside kMinTicks..kMaxTicks.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Throw ArgumentError for a field out of its range or a day the month
    // does not have. `fractionTicks` is below one second (0..9'999'999).
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, std::int64_t fractionTicks,
             DateTimeKind kind = DateTimeKind::Unspecified);

    // The instant as a UTC value, or converted to the process time zone.
    static DateTime fromTimePointUtc(std::chrono::system_clock::time_point instant);
    static DateTime fromTimePointLocal(std::chrono::system_clock::time_point instant);

    // The current time (read through Clock, so a test's setting applies).
    static DateTime now();     // Local
    static DateTime utcNow();  // Utc
    static DateTime today();   // local midnight, Local

    static bool isLeapYear(int year) noexcept;
    // 0 for a month outside 1..12 or a year outside 1..9999.
    static int daysInMonth(int year, int month) noexcept;
    static bool isValidDate(int year, int month, int day) noexcept;

    std::int64_t ticks() const noexcept { return ticks_; }
    DateTimeKind kind() const noexcept { return kind_; }
    // The same ticks with another kind; nothing is converted.
    DateTime withKind(DateTimeKind kind) const noexcept { return DateTime(ticks_, kind, Unchecked{}); }

    // Conversions by the process time zone (TZ). An Unspecified value counts
    // as local for toUniversalTime and as UTC for toLocalTime. A local time
    // that a clock change skipped or repeated is read with the standard-time
    // offset. Results beyond the range are clamped to it.
    DateTime toUniversalTime() const;
    DateTime toLocalTime() const;
    // The instant of `written`, a wall-clock time given with its offset from
    // UTC in minutes, as local time; nothing when it leaves the range.
    static std::optional<DateTime> localFromOffset(const DateTime& written, int offsetMinutes);

    // Midnight of the same day, same kind.
    DateTime date() const noexcept;
    Ticks timeOfDay() const noexcept { return Ticks(ticks_ % kTicksPerDay); }

    int year() const noexcept;
    int month() const noexcept;
    int day() const noexcept;
    int dayOfYear() const noexcept;
    DayOfWeek dayOfWeek() const noexcept;
    int hour() const noexcept;
    int minute() const noexcept;
    int second() const noexcept;
    int millisecond() const noexcept;
    // Ticks below the second, 0..9'999'999.
    int fractionTicks() const noexcept;

    // Throw ArgumentError when the result leaves the range. The kind stays.
    DateTime operator+(Ticks duration) const;
    DateTime operator-(Ticks duration) const;
    DateTime& operator+=(Ticks duration) { return *this = *this + duration; }
    DateTime& operator-=(Ticks duration) { return *this = *this - duration; }
    Ticks operator-(const DateTime& other) const noexcept { return Ticks(ticks_ - other.ticks_); }

    bool operator==(const DateTime& other) const noexcept { return ticks_ == other.ticks_; }
    std::strong_ordering operator<=>(const DateTime& other) const noexcept { return ticks_ <=> other.ticks_; }

    // ISO 8601: yyyy-MM-ddTHH:mm:ss, a fraction of up to seven digits when
    // it is not zero (trailing zeros left out), then "Z" for UTC or the
    // offset (+hh:mm) for local; nothing for Unspecified.
    std::string toIsoString() const;

private:
    struct Unchecked {};
    constexpr DateTime(std::int64_t ticks, DateTimeKind kind, Unchecked) noexcept : ticks_(ticks), kind_(kind) {}

    std::int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace sidrel
