#pragma once

// moc of Qt 6.4 cannot parse <compare>, which this brings in.
#ifndef Q_MOC_RUN
#include "base/Decimal.h"
#endif

#include <QLineEdit>

namespace sidrel::ui {

// An edit box for an exact decimal amount in the user's culture. It shows
// its value with grouped thousands and two decimals ("0,00" in Polish,
// more when the amount has more), takes what a user types (a comma or a
// point, grouping blanks, a sign) and refuses any other character and any
// amount beyond what the exact decimal holds, keystroke by keystroke.
// Typing changes the value at once; leaving the box shows it formatted.
class DecimalBox : public QLineEdit {
    Q_OBJECT

public:
    explicit DecimalBox(QWidget* parent = nullptr);
    ~DecimalBox() override;

    // 0 while the box holds nothing to read (empty, only a sign).
    const Decimal& Value() const noexcept { return value_; }
    // Shows `value` formatted, unless the text already reads as this
    // amount (so that a value handed back while the user types leaves the
    // text alone).
    void setValue(const Decimal& value);

signals:
    // The value changed through the text (typing, pasting, setText).
    void valueChanged();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeText(const QString& text);
    void showValue();

    Decimal value_;
    bool showing_ = false;
};

}  // namespace sidrel::ui
