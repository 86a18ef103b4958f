#pragma once

// moc of Qt 6.4 cannot parse <compare>, which this brings in.
#ifndef Q_MOC_RUN
#include "base/Decimal.h"
#endif

#include <QLocale>
#include <QString>

#include <optional>

namespace sidrel::ui {

// What a user typed as an amount, read under a culture.
struct DecimalInput {
    enum class State {
        Invalid,       // a letter, a second separator, more than an exact decimal holds
        Intermediate,  // nothing to read yet: empty, a sign, a lone separator
        Acceptable,    // `value` holds exactly what was typed
    };
    State state;
    std::optional<Decimal> value;
};

// Reads an amount as a user of `locale` types it: an optional sign,
// digits with grouping blanks (space, no-break and narrow no-break space,
// the culture's group separator) in the integer part, and one decimal
// separator, which may be the culture's own, a comma or a point (unless
// that character is the culture's group separator).
DecimalInput readDecimalInput(const QString& text, const QLocale& locale = QLocale());

// The amount in the culture's form with grouped thousands and at least
// `minimumFractionDigits` fraction digits: "1 234,50" in Polish (with a
// no-break space), "1,234.50" in American English. Fraction digits the
// amount carries beyond that are shown too (trailing zeros left out), so
// the text never hides a digit of the value.
QString decimalText(const Decimal& value, const QLocale& locale = QLocale(), int minimumFractionDigits = 2);

}  // namespace sidrel::ui
