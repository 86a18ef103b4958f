/*
 * Formats DateTime values and compares texts by the locale that the environment names for a
 * category, using ICU. localeName resolves that name again at every call. Per-thread maps keyed by
 * locale name keep one ICU formatter or collator for each name, built by a make function on first
 * use and reused afterwards. Formatters take the locale's short date pattern, plus its medium time
 * pattern for the general form, and fall back to an invariant pattern when no locale is set or ICU
 * rejects the pattern. They get a UTC, purely Gregorian calendar, so formatTicks can pass a
 * DateTime's ticks as ICU milliseconds and get its own fields back.
 */
#include "base/Culture.h"

#include "base/ShortDatePattern.h"

#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace sidrel::Culture {
namespace {

// Maps a locale category to the environment variable that names it; any other category gives
// nullptr, which nonEmptyVariable treats as unset.
const char* categoryVariable(int category)
{
    switch (category) {
    case LC_TIME:
        return "LC_TIME";
    case LC_COLLATE:
        return "LC_COLLATE";
    case LC_CTYPE:
        return "LC_CTYPE";
    case LC_NUMERIC:
        return "LC_NUMERIC";
    case LC_MONETARY:
        return "LC_MONETARY";
    case LC_MESSAGES:
        return "LC_MESSAGES";
    default:
        return nullptr;
    }
}

// Gives empty text both for an unset variable and for one set to empty text, so localeName moves
// on to the next variable in either case.
std::string nonEmptyVariable(const char* name)
{
    if (!name)
        return {};
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The invariant culture's pattern, used for the C locale.
constexpr const char* kInvariantPattern = "MM/dd/yyyy HH:mm:ss";
// Used when no locale is set, and as the fallback when ICU rejects the locale's short date
// pattern.
constexpr const char* kInvariantShortDatePattern = "MM/dd/yyyy";

// Empty when the format is not a SimpleDateFormat, including a null format; makeGeneralFormat then
// keeps the invariant pattern.
icu::UnicodeString patternOf(const icu::DateFormat* format)
{
    icu::UnicodeString pattern;
    if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format))
        simple->toPattern(pattern);
    return pattern;
}

// A format of `pattern` for `locale`, or of the invariant pattern when ICU
// refuses it, writing the value's fields as held: it formats a UTC instant
// of the proleptic Gregorian calendar, as DateTime counts its days.
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const icu::UnicodeString& pattern, const icu::Locale& locale,
                                                  const char* invariantPattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    // On failure the invariant pattern is used with the root locale, so a format is still
    // returned.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(invariantPattern), icu::Locale::getRoot(),
                                                         status);
    }
    // ICU calls do nothing when the status they are given already holds a failure, so the status
    // is reset before the calendar is made.
    status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString(u"Etc/UTC")), locale, status);
    if (U_SUCCESS(status)) {
        // Moving the Julian-to-Gregorian switch to the earliest date makes every date Gregorian,
        // matching how DateTime counts its days; otherwise dates before 1582 would be written in
        // the Julian calendar.
        calendar->setGregorianChange(U_DATE_MIN, status);
        // If the calendar could not be made, the format keeps the calendar it was built with.
        format->adoptCalendar(calendar.release());
    }
    return format;
}

std::unique_ptr<icu::SimpleDateFormat> makeGeneralFormat(const std::string& locale)
{
    const icu::Locale icuLocale(locale.c_str());
    icu::UnicodeString pattern(kInvariantPattern);
    if (!locale.empty()) {
        const std::unique_ptr<icu::DateFormat> time(
            icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, icuLocale));
        const icu::UnicodeString datePattern = shortDatePattern(icuLocale);
        const icu::UnicodeString timePattern = patternOf(time.get());
        // Both parts are needed; if either is missing, the whole invariant pattern "MM/dd/yyyy
        // HH:mm:ss" is kept rather than being half replaced.
        if (!datePattern.isEmpty() && !timePattern.isEmpty())
            pattern = datePattern + icu::UnicodeString(u" ") + timePattern;
    }
    return makeFormat(pattern, icuLocale, kInvariantPattern);
}

std::unique_ptr<icu::SimpleDateFormat> makeShortDateFormat(const std::string& locale)
{
    const icu::Locale icuLocale(locale.c_str());
    icu::UnicodeString pattern(kInvariantShortDatePattern);
    if (!locale.empty()) {
        const icu::UnicodeString datePattern = shortDatePattern(icuLocale);
        if (!datePattern.isEmpty())
            pattern = datePattern;
    }
    return makeFormat(pattern, icuLocale, kInvariantShortDatePattern);
}

std::string formatTicks(icu::SimpleDateFormat& format, const DateTime& value)
{
    // ICU counts milliseconds from 1970; round down, also before 1970.
    constexpr std::int64_t kTicksPerMillisecond = 10'000;
    // Example: one tick before 1970 gives unixTicks -1. Division truncates that to 0 milliseconds,
    // and the negative remainder lowers it to -1, which is 1969-12-31 23:59:59.999 rather than the
    // epoch.
    const std::int64_t unixTicks = value.ticks() - DateTime::kUnixEpochTicks;
    std::int64_t milliseconds = unixTicks / kTicksPerMillisecond;
    if (unixTicks % kTicksPerMillisecond < 0)
        --milliseconds;
    icu::UnicodeString text;
    format.format(static_cast<UDate>(milliseconds), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::unique_ptr<icu::Collator> makeCollator(const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str()), status));
    // A locale the collator cannot serve falls back to the root rules; a null collator is left
    // only if that fails too.
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (collator)
        collator->setStrength(icu::Collator::SECONDARY);
    return collator;
}

// ICU objects are costly to make; each locale's is made once per thread.
template <class T>
T* cached(std::map<std::string, std::unique_ptr<T>>& cache, const std::string& locale,
          std::unique_ptr<T> (*make)(const std::string&))
{
    // The map owns each object, and a pointer into it stays valid for the thread's lifetime. A
    // null result from make is stored too, so a failing locale is not rebuilt on every call.
    auto it = cache.find(locale);
    if (it == cache.end())
        it = cache.emplace(locale, make(locale)).first;
    return it->second.get();
}

}  // namespace

std::string localeName(int category)
{
    std::string name = nonEmptyVariable("LC_ALL");
    if (name.empty())
        name = nonEmptyVariable(categoryVariable(category));
    if (name.empty())
        name = nonEmptyVariable("LANG");
    // Cuts off the code set and modifier: "pl_PL.UTF-8@euro" becomes "pl_PL", and a name with
    // neither is kept whole. "C.UTF-8" becomes "C" and so gives empty text.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return {};
    return name;
}

std::string formatGeneralDateTime(const DateTime& value)
{
    // thread_local: each thread builds and uses its own formatters, so no lock is taken.
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
    // A changed locale setting gives a new key and so a new formatter; formatters for earlier
    // names stay cached.
    return formatTicks(*cached(formats, localeName(LC_TIME), &makeGeneralFormat), value);
}

std::string formatShortDate(const DateTime& value)
{
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
    return formatTicks(*cached(formats, localeName(LC_TIME), &makeShortDateFormat), value);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    icu::Collator* collator = cached(collators, localeName(LC_COLLATE), &makeCollator);
    // Without a collator, texts are equal only when their bytes are.
    if (!collator)
        return a == b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                          icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
                                                          status);
    // A comparison that reports failure counts as not equal.
    return U_SUCCESS(status) && result == UCOL_EQUAL;
}

}  // namespace sidrel::Culture
