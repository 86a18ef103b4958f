#pragma once

// moc of Qt 6.4 cannot parse <compare>, which this brings in.
#ifndef Q_MOC_RUN
#include "base/Decimal.h"
#endif

#include <QString>

#include <optional>

namespace sidrel::ui {

// What a user typed as an amount.
struct DecimalInput {
    enum class State {
        Blank,       // nothing typed: the amount 0
        Unfinished,  // no amount yet, but typing on may give one: "-", ",", "1 23", "1.234.5"
        Invalid,     // no amount, whatever is typed after it
        Acceptable,  // `value` holds exactly what was typed
    };
    State state;
    std::optional<Decimal> value;
};

// Reads an amount the Polish way whatever the process locale: the amount
// is Polish tax data, and a host in another locale must not turn it into
// another number. The rules:
// - Blanks around the text are ignored and an optional sign (+, - or the
//   minus sign) leads. The rest holds only the digits 0-9, commas, points
//   and blanks (space, no-break space, narrow no-break space).
// - Grouping: blanks, or one mark, stand only between groups of three
//   digits after a first group of one to three ("1 234 567", "1.234.567"),
//   all of one kind, and only before the decimal separator.
// - The decimal separator:
//   - with both marks in the text, the last mark; it occurs once, and the
//     other mark groups ("1.234,56", "1,234.56");
//   - with one mark that occurs once, that mark, whatever number of digits
//     follows it ("12,5", "1234.56", "12,");
//   - with one mark that occurs more than once, none: the marks group.
//   So one comma or one point before exactly three digits is a decimal
//   separator too: "1,234" and "1.234" are 1,234. A Pole writes decimals
//   with a comma, and a lone point mostly stands for that comma (the
//   keypad's key, an English habit), while thousands go with blanks;
//   reading the other way would give one rule for three digits and another
//   for two or four. The box shows the reading when it is left, "1,234"
//   where the grouping reading would show "1 234,00".
// - Beyond what the exact decimal holds (its range, or a fraction digit
//   it would round away) is invalid; trailing fraction zeros may go.
// Text that breaks a rule is never taken for another number: "12,5.3",
// "1.23.4" and "1,2,3" are invalid, not 12,53 or 1,234 or 123.
DecimalInput readDecimalInput(const QString& text);

// The amount the Polish way, as every culture reads it back: grouped
// thousands (no-break spaces), a decimal comma and at least
// `minimumFractionDigits` fraction digits ("1 234,50", "0,00"). Fraction
// digits the amount carries beyond that are shown too (trailing zeros left
// out), so the text never hides a digit of the value.
QString decimalText(const Decimal& value, int minimumFractionDigits = 2);

}  // namespace sidrel::ui
