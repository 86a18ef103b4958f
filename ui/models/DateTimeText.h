#pragma once

#include "base/DateTime.h"

#include <QDateTime>
#include <QString>

namespace sidrel::ui {

// The local date and time of `value` (a UTC value is converted first).
QDateTime toQDateTime(const DateTime& value);

// The user's short date format as the dialogs show dates: the culture's
// own, with two-digit days and months and the year in full ("dd.MM.yyyy"
// in Polish, "MM/dd/yyyy" in American English).
QString shortDateFormat();

// The date of `value` in that format.
QString shortDateText(const DateTime& value);

// `value` in that format and the user's short time format.
QString shortDateTimeText(const DateTime& value);

}  // namespace sidrel::ui
