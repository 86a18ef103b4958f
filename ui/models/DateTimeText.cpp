#include "models/DateTimeText.h"

#include <QLocale>

namespace sidrel::ui {

QDateTime toQDateTime(const DateTime& value)
{
    const DateTime local = value.kind() == DateTimeKind::Utc ? value.toLocalTime() : value;
    return QDateTime(QDate(local.year(), local.month(), local.day()),
                     QTime(local.hour(), local.minute(), local.second(), local.millisecond()));
}

QString shortDateTimeText(const DateTime& value)
{
    return QLocale().toString(toQDateTime(value), QLocale::ShortFormat);
}

}  // namespace sidrel::ui
