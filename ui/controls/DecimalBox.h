#pragma once

// moc of Qt 6.4 cannot parse <compare>, which this brings in.
#ifndef Q_MOC_RUN
#include "base/Decimal.h"
#endif

#include <QLineEdit>

namespace sidrel::ui {

// An edit box for an exact decimal amount, read and shown the Polish way
// in every process locale (DecimalText.h). It keeps every keystroke and
// every paste as it came, so that nothing typed is silently left out of
// the amount: text that reads as no amount stays as typed and is marked
// (a reddish background and a tooltip saying why), at once when nothing
// typed after it can mend it ("12,5.3"), else when the box is left ("1 23").
// Leaving the box shows an amount formatted ("1 234,50", "0,00"), so the
// user sees how it was read.
class DecimalBox : public QLineEdit {
    Q_OBJECT

public:
    explicit DecimalBox(QWidget* parent = nullptr);
    ~DecimalBox() override;

    // The amount the text reads as, 0 for an empty box; while the text
    // reads as none, the last amount it did.
    const Decimal& Value() const noexcept { return value_; }
    // The text reads as an amount (an empty box as 0).
    bool holdsAmount() const;
    // Shows `value` formatted, unless the text already reads as this
    // amount (so that a value handed back while the user types leaves the
    // text alone).
    void setValue(const Decimal& value);

signals:
    // The value changed through the text (typing, pasting, setText).
    void valueChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void takeText(const QString& text);
    void showValue();
    void showValidity();

    Decimal value_;
    bool showing_ = false;
    bool marked_ = false;
};

}  // namespace sidrel::ui
