// Dates as the dialogs show them: the culture's short date with two-digit
// days and months and the whole year, then its short time.
#include "models/DateTimeText.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace sidrel::ui {
namespace {

TEST(DateTimeTextTest, DaysAndMonthsHaveTwoDigitsAndYearsAllOfThem)
{
    const struct {
        QLocale locale;
        const char* date;
        const char* dateTime;
    } cases[] = {
        {QLocale(QLocale::Polish, QLocale::Poland), "01.03.2024", "01.03.2024 09:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "03/01/2024", "03/01/2024 9:05 AM"},
        {QLocale(QLocale::German, QLocale::Germany), "01.03.2024", "01.03.2024 09:05"},
    };
    const DateTime value(2024, 3, 1, 9, 5, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const test::ScopedDefaultLocale locale(c.locale);
        EXPECT_EQ(shortDateText(value), c.date);
        EXPECT_EQ(shortDateTimeText(value), c.dateTime);
        EXPECT_EQ(QLocale().toString(QDate(2024, 3, 1), shortDateFormat()), c.date);
    }
}

}  // namespace
}  // namespace sidrel::ui
