/*
 * Checks the general date-time text, which is a culture's short date, a blank and its long time.
 * Also checks how the process culture is taken from the locale environment variables.
 */
#include "base/GeneralDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace sidrel {
namespace {

// Sets the three locale variables while it lives.
class ScopedLocaleVariables {
public:
    // Saves each variable's current value, with absent ones kept as nullopt, before setting it; a
    // null argument unsets the variable.
    ScopedLocaleVariables(const char* all, const char* time, const char* lang)
    {
        for (int i = 0; i < 3; ++i) {
            const char* previous = std::getenv(kNames[i]);
            previous_[i] = previous ? std::optional<std::string>(previous) : std::nullopt;
            set(kNames[i], i == 0 ? all : i == 1 ? time : lang);
        }
    }
    // Puts back every saved value, and unsets any variable that had none, so later tests see the
    // environment as it was.
    ~ScopedLocaleVariables()
    {
        for (int i = 0; i < 3; ++i)
            set(kNames[i], previous_[i] ? previous_[i]->c_str() : nullptr);
    }

private:
    static void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Index 0, 1 and 2 pair with the all, time and lang constructor arguments.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::optional<std::string> previous_[3];
};

TEST(GeneralDateTimeTest, ShortDateBlankLongTimeOfTheCulture)
{
    const DateTime value(2025, 12, 16, 14, 5, 9, DateTimeKind::Utc);
    EXPECT_EQ(formatGeneralDateTime(value, "pl_PL"), "16.12.2025 14:05:09");
    EXPECT_EQ(formatGeneralDateTime(value, "de_DE"), "16.12.2025 14:05:09");
    // A two-digit year widened, a plain blank before PM.
    EXPECT_EQ(formatGeneralDateTime(value, "en_US"), "12/16/2025 2:05:09 PM");
    // Days and months with two digits.
    EXPECT_EQ(formatGeneralDateTime(DateTime(2025, 1, 2, 3, 4, 5), "pl_PL"), "02.01.2025 03:04:05");
    EXPECT_EQ(formatGeneralDateTime(DateTime(2025, 1, 2, 3, 4, 5), "en_US"), "01/02/2025 3:04:05 AM");
    // An empty culture gives the year-month-day form with a 24-hour time.
    EXPECT_EQ(formatGeneralDateTime(value, ""), "2025-12-16 14:05:09");
}

TEST(GeneralDateTimeTest, CultureComesFromTheFirstLocaleVariableSet)
{
    // LC_ALL wins over LC_TIME, which wins over LANG. An empty value counts as unset, the codeset
    // and @modifier are dropped, and C or POSIX give the empty culture even when a later variable
    // names one.
    const struct {
        const char* all;
        const char* time;
        const char* lang;
        const char* culture;
    } cases[] = {
        {"pl_PL.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "pl_PL"},
        {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "en_US"},
        {"", "", "de_DE.UTF-8@euro", "de_DE"},
        {"C.UTF-8", "pl_PL.UTF-8", nullptr, ""},
        {"POSIX", nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        ScopedLocaleVariables variables(c.all, c.time, c.lang);
        EXPECT_EQ(processCultureName(), c.culture);
    }
    ScopedLocaleVariables polish("pl_PL.UTF-8", nullptr, nullptr);
    // Without a culture argument, the process culture from the environment is used.
    EXPECT_EQ(formatGeneralDateTime(DateTime(2025, 1, 2, 3, 4, 5)), "02.01.2025 03:04:05");
    // Quoted text in the pattern is copied as is, so 'T' becomes T between the date and the time.
    EXPECT_EQ(formatDateTimePattern(DateTime(2025, 1, 2, 3, 4, 5), "yyyy-MM-dd'T'HH:mm"), "2025-01-02T03:04");
}

}  // namespace
}  // namespace sidrel
