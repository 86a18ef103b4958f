#pragma once

#include "base/DateTime.h"

#include <QDateTime>
#include <QString>

namespace sidrel::ui {

// The local date and time of `value` (a UTC value is converted first).
QDateTime toQDateTime(const DateTime& value);

// `value` in the user's short date and short time formats.
QString shortDateTimeText(const DateTime& value);

}  // namespace sidrel::ui
