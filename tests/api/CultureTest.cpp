/*
 * Checks how Culture reads the locale environment variables, formats general and short dates, and
 * compares text ignoring case under several locales. Each locale is set for the span of a
 * test::ScopedEnvironment.
 */
#include "base/Culture.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace sidrel {
namespace {

TEST(CultureTest, NamesTheLocaleOfACategory)
{
    const test::ScopedEnvironment all("LC_ALL", "");
    const test::ScopedEnvironment time("LC_TIME", "pl_PL.UTF-8@euro");
    const test::ScopedEnvironment lang("LANG", "en_US.UTF-8");
    // With LC_ALL empty, LC_TIME decides the time category and loses its encoding and modifier.
    // LC_COLLATE is unset, so LANG supplies en_US.
    EXPECT_EQ(Culture::localeName(LC_TIME), "pl_PL");
    EXPECT_EQ(Culture::localeName(LC_COLLATE), "en_US");
    const test::ScopedEnvironment c("LC_ALL", "C.UTF-8");
    // A non-empty LC_ALL overrides LC_TIME, and a C locale yields an empty name.
    EXPECT_EQ(Culture::localeName(LC_TIME), "");
}

TEST(CultureTest, WritesTheGeneralDateAndTimeForm)
{
    const DateTime value(2030, 6, 5, 14, 3, 9, DateTimeKind::Local);
    {
        const test::ScopedEnvironment polish("LC_ALL", "pl_PL.UTF-8");
        // Polish writes day.month.year, while the C locale below writes month/day/year.
        EXPECT_EQ(Culture::formatGeneralDateTime(value), "05.06.2030 14:03:09");
    }
    {
        const test::ScopedEnvironment invariant("LC_ALL", "C");
        EXPECT_EQ(Culture::formatGeneralDateTime(value), "06/05/2030 14:03:09");
        // The smallest date still gets four year digits and a two-digit day and month.
        EXPECT_EQ(Culture::formatGeneralDateTime(DateTime(1, 1, 1)), "01/01/0001 00:00:00");
    }
    {
        // A two-digit year of the culture's pattern is written in full.
        const test::ScopedEnvironment american("LC_ALL", "en_US.UTF-8");
        EXPECT_NE(Culture::formatGeneralDateTime(value).find("06/05/2030"), std::string::npos);
    }
}

// The culture's short date with two-digit days and months and the whole
// year, as the host's systems write it ("01.01.1900" in Polish).
TEST(CultureTest, WritesTheShortDateForm)
{
    struct Case {
        const char* locale;
        DateTime value;
        const char* text;
    };
    // The Swedish case shows that the culture's own field order and separators are kept. Only the
    // field widths are fixed.
    const Case cases[] = {
        {"pl_PL.UTF-8", DateTime(1900, 1, 1), "01.01.1900"},
        {"pl_PL.UTF-8", DateTime(2030, 12, 24, 23, 59, 59, DateTimeKind::Local), "24.12.2030"},
        {"en_US.UTF-8", DateTime(1900, 1, 1), "01/01/1900"},
        {"de_DE.UTF-8", DateTime(2030, 3, 4), "04.03.2030"},
        {"sv_SE.UTF-8", DateTime(2030, 3, 4), "2030-03-04"},
        {"C", DateTime(1900, 1, 1), "01/01/1900"},
        {"C", DateTime(1, 1, 1), "01/01/0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::ScopedEnvironment locale("LC_ALL", c.locale);
        EXPECT_EQ(Culture::formatShortDate(c.value), c.text);
    }
}

TEST(CultureTest, ComparesIgnoringCaseButNotAccents)
{
    const test::ScopedEnvironment polish("LC_ALL", "pl_PL.UTF-8");
    // Polish letters with marks fold between upper and lower case.
    EXPECT_TRUE(Culture::equalsIgnoringCase("Zażółć Gęślą", "ZAŻÓŁĆ gĘŚLĄ"));
    // Dropping the marks gives a different string.
    EXPECT_FALSE(Culture::equalsIgnoringCase("Zazolc", "Zażółć"));
    // A prefix alone is not equal.
    EXPECT_FALSE(Culture::equalsIgnoringCase("Jan", "Janina"));
    EXPECT_TRUE(Culture::equalsIgnoringCase("", ""));
}

}  // namespace
}  // namespace sidrel
