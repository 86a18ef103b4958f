#include "controls/DecimalBox.h"

#include "controls/DecimalText.h"

#include <QValidator>

namespace sidrel::ui {
namespace {

class DecimalValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        switch (readDecimalInput(input, locale()).state) {
        case DecimalInput::State::Invalid: return Invalid;
        case DecimalInput::State::Intermediate: return Intermediate;
        case DecimalInput::State::Acceptable: break;
        }
        return Acceptable;
    }
};

}  // namespace

DecimalBox::DecimalBox(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new DecimalValidator(this));
    connect(this, &QLineEdit::textChanged, this, &DecimalBox::takeText);
    showValue();
}

DecimalBox::~DecimalBox() = default;

void DecimalBox::setValue(const Decimal& value)
{
    const DecimalInput shown = readDecimalInput(text(), locale());
    const Decimal shownValue = shown.value.value_or(Decimal());
    value_ = value;
    if (shown.state == DecimalInput::State::Invalid || !(shownValue == value) ||
        shownValue.scale() != value.scale())
        showValue();
}

void DecimalBox::takeText(const QString& text)
{
    if (showing_)
        return;
    const DecimalInput input = readDecimalInput(text, locale());
    // An invalid text comes only from outside the validator (setText); it
    // leaves the value as it was.
    if (input.state == DecimalInput::State::Invalid)
        return;
    value_ = input.value.value_or(Decimal());
    emit valueChanged();
}

void DecimalBox::showValue()
{
    showing_ = true;
    setText(decimalText(value_, locale()));
    showing_ = false;
}

void DecimalBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    showValue();
}

}  // namespace sidrel::ui
