/*
 * Parses xs:dateTime and xs:date text by consuming it from the front with small take functions,
 * each returning false on a mismatch. The date, time, fraction and zone are read in that order,
 * and nothing may follow the zone. A zoned date-time is converted with DateTime::localFromOffset,
 * while a zone on a date is checked for its form only.
 */
#include "xml/XsdDateTime.h"

#include "base/AsciiText.h"

#include <cstdio>

namespace sidrel::xsd {
namespace {

bool takeChar(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
};

// yyyy-MM-dd with a four-digit year (a longer year would be beyond 9999).
bool takeDate(std::string_view& text, DateFields& date)
{
    // The calendar is checked after the form, so "2023-02-30" is refused.
    return ascii::takeDigits(text, 4, date.year) && takeChar(text, '-') && ascii::takeDigits(text, 2, date.month) &&
           takeChar(text, '-') && ascii::takeDigits(text, 2, date.day) &&
           DateTime::isValidDate(date.year, date.month, date.day);
}

// The zone designator, if any, as minutes east of UTC; false for a
// malformed one or text after it.
bool takeZone(std::string_view& text, std::optional<int>& offsetMinutes)
{
    if (text.empty())
        return true;
    // Only an exact "Z" is accepted; "Zx" falls through to the sign check and fails.
    if (text == "Z") {
        offsetMinutes = 0;
        text = {};
        return true;
    }
    const char sign = text.front();
    if (sign != '+' && sign != '-')
        return false;
    text.remove_prefix(1);
    int hours = 0;
    int minutes = 0;
    if (!ascii::takeDigits(text, 2, hours) || !takeChar(text, ':') || !ascii::takeDigits(text, 2, minutes) || !text.empty())
        return false;
    // Offsets run from -14:00 to +14:00: "+05:30" gives 330, "-14:00" gives -840, and "+14:30" is
    // refused.
    if (minutes > 59 || hours > 14 || (hours == 14 && minutes != 0))
        return false;
    offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text)
{
    text = ascii::trim(text);
    DateFields date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!takeDate(text, date) || !takeChar(text, 'T') || !ascii::takeDigits(text, 2, hour) || !takeChar(text, ':') ||
        !ascii::takeDigits(text, 2, minute) || !takeChar(text, ':') || !ascii::takeDigits(text, 2, second))
        return std::nullopt;
    // Hour 24 and second 60 are refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::int64_t fractionTicks = 0;
    if (takeChar(text, '.')) {
        // Each digit is worth a tenth of the one before. Once scale reaches zero, further digits
        // add nothing, which cuts a fraction finer than one tick. With ticks of 100 ns, ".5" gives
        // 5 000 000 ticks.
        std::int64_t scale = DateTime::kTicksPerSecond / 10;
        std::size_t digits = 0;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            fractionTicks += (text.front() - '0') * scale;
            scale /= 10;
            text.remove_prefix(1);
            ++digits;
        }
        // A dot with no digit after it is malformed.
        if (digits == 0)
            return std::nullopt;
    }
    std::optional<int> offsetMinutes;
    if (!takeZone(text, offsetMinutes))
        return std::nullopt;

    const DateTime written(date.year, date.month, date.day, hour, minute, second, fractionTicks);
    if (!offsetMinutes)
        return written;
    return DateTime::localFromOffset(written, *offsetMinutes);
}

std::optional<DateTime> parseDate(std::string_view text)
{
    text = ascii::trim(text);
    DateFields date;
    std::optional<int> offsetMinutes;
    if (!takeDate(text, date) || !takeZone(text, offsetMinutes))
        return std::nullopt;
    // The parsed offset is not used: the date stays as written.
    return DateTime(date.year, date.month, date.day);
}

std::string formatDate(const DateTime& value)
{
    // Sixteen bytes hold the ten characters of yyyy-MM-dd and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", value.year(), value.month(), value.day());
    return buffer;
}

}  // namespace sidrel::xsd
