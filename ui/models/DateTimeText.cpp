#include "models/DateTimeText.h"

#include "base/ShortDatePattern.h"

#include <QLocale>

namespace sidrel::ui {

QDateTime toQDateTime(const DateTime& value)
{
    const DateTime local = value.kind() == DateTimeKind::Utc ? value.toLocalTime() : value;
    return QDateTime(QDate(local.year(), local.month(), local.day()),
                     QTime(local.hour(), local.minute(), local.second(), local.millisecond()));
}

QString shortDateFormat()
{
    // Qt's own short forms leave days and months unpadded ("d.MM.yyyy" for
    // Polish) and may cut the year ("M/d/yy").
    return QString::fromStdU16String(
        shortDatePattern(QLocale().dateFormat(QLocale::ShortFormat).toStdU16String(), u"yyyy"));
}

QString shortDateText(const DateTime& value)
{
    return QLocale().toString(QDate(value.year(), value.month(), value.day()), shortDateFormat());
}

QString shortDateTimeText(const DateTime& value)
{
    return QLocale().toString(toQDateTime(value), shortDateFormat() + u' ' + QLocale().timeFormat(QLocale::ShortFormat));
}

}  // namespace sidrel::ui
