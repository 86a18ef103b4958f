/*
 * Formats DateTime values through ICU in the process's culture or a named one. Every path ends in
 * formatWith. It sets the formatter to GMT and feeds it the value's ticks as if they were a GMT
 * instant, so the fields come out unchanged whatever the value's kind. It then swaps no-break
 * spaces for blanks before converting to UTF-8.
 */
#include "base/GeneralDateTime.h"

#include "base/Error.h"
#include "base/ShortDatePattern.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace sidrel {
namespace {

icu::Locale cultureLocale(const std::string& name)
{
    return name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
}

// The wall-clock fields of `value` as an ICU instant read in GMT.
UDate wallClockInstant(const DateTime& value)
{
    // Ticks are counted from the Unix epoch, and 10,000 ticks make a millisecond; the remainder
    // keeps the fraction, so 15,000 ticks give 1.5 ms.
    const std::int64_t ticks = value.ticks() - DateTime::kUnixEpochTicks;
    return static_cast<UDate>(ticks / 10'000) + static_cast<UDate>(ticks % 10'000) / 10'000.0;
}

std::string formatWith(icu::DateFormat& format, const DateTime& value)
{
    std::unique_ptr<icu::TimeZone> gmt(icu::TimeZone::createTimeZone("GMT"));
    format.setTimeZone(*gmt);
    icu::UnicodeString text;
    format.format(wallClockInstant(value), text);
    // Newer CLDR data puts no-break spaces before AM/PM; the host's systems
    // (and the 8-bit code pages of the widget) know a plain blank.
    text.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(u' '));
    text.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x00A0)), icu::UnicodeString(u' '));
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::unique_ptr<icu::DateFormat> checked(icu::DateFormat* format, const char* what)
{
    // ICU's factory returns null on failure, so a missing format is raised as an Error naming
    // which one.
    if (!format)
        throw Error(std::string("ICU nie może utworzyć formatu ") + what + ".");
    return std::unique_ptr<icu::DateFormat>(format);
}

}  // namespace

std::string processCultureName()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        std::string name(value);
        // Encoding and modifier are cut, so "de_DE@euro" gives "de_DE"; an empty variable is
        // skipped in favour of the next one.
        name = name.substr(0, name.find_first_of(".@"));
        if (name == "C" || name == "POSIX")
            return {};
        return name;
    }
    return {};
}

std::string formatGeneralDateTime(const DateTime& value)
{
    return formatGeneralDateTime(value, processCultureName());
}

std::string formatGeneralDateTime(const DateTime& value, const std::string& cultureName)
{
    const icu::Locale locale = cultureLocale(cultureName);
    auto date = checked(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale), "short date");
    // The short pattern is replaced only when ICU returned a SimpleDateFormat, the class that
    // accepts a pattern.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(date.get()))
        simple->applyPattern(shortDatePattern(locale));
    // ICU's medium time is what the host's systems call the long time
    // (hours, minutes and seconds, no zone).
    auto time = checked(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale), "long time");
    return formatWith(*date, value) + " " + formatWith(*time, value);
}

std::string formatDateTimePattern(const DateTime& value, const std::string& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), cultureLocale(processCultureName()), status);
    // A pattern ICU rejects is reported as a bad argument carrying the pattern text.
    if (U_FAILURE(status))
        throw ArgumentError("Nieprawidłowy wzorzec daty \"" + pattern + "\".");
    return formatWith(format, value);
}

}  // namespace sidrel
