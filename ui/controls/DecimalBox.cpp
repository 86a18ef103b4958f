/*
 * Keeps value_ in step with the text. textChanged feeds takeText, which refreshes the mark and,
 * when the text reads as an amount, stores it and signals. showValue writes formatted text under
 * the showing_ guard, so its own setText is never taken for user input. Focus changes recheck the
 * mark, since unfinished text is marked only while the box lacks focus.
 */
#include "controls/DecimalBox.h"

#include "controls/DecimalText.h"

namespace sidrel::ui {
namespace {

const QColor kInvalidBackground(255, 220, 220);

}  // namespace

DecimalBox::DecimalBox(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &DecimalBox::takeText);
    // A new box shows the default Decimal formatted, "0,00", rather than being empty.
    showValue();
}

DecimalBox::~DecimalBox() = default;

bool DecimalBox::holdsAmount() const
{
    return readDecimalInput(text()).value.has_value();
}

void DecimalBox::setValue(const Decimal& value)
{
    const DecimalInput shown = readDecimalInput(text());
    value_ = value;
    // The text is rewritten when it reads as no amount, as another amount, or as this amount at
    // another scale.
    if (!shown.value || !(*shown.value == value) || shown.value->scale() != value.scale())
        showValue();
}

void DecimalBox::takeText(const QString& text)
{
    showValidity();
    // Text written by showValue already matches value_, so it is neither read again nor signalled.
    if (showing_)
        return;
    const DecimalInput input = readDecimalInput(text);
    if (!input.value)
        return;
    value_ = *input.value;
    emit valueChanged();
}

void DecimalBox::showValue()
{
    showing_ = true;
    setText(decimalText(value_));
    showing_ = false;
}

void DecimalBox::showValidity()
{
    const DecimalInput::State state = readDecimalInput(text()).state;
    const bool marked =
        state == DecimalInput::State::Invalid || (state == DecimalInput::State::Unfinished && !hasFocus());
    // The palette and tooltip change only when the mark flips, not at every keystroke.
    if (marked == marked_)
        return;
    marked_ = marked;
    if (marked) {
        QPalette invalid = palette();
        invalid.setColor(QPalette::Base, kInvalidBackground);
        setPalette(invalid);
        setToolTip(QStringLiteral("Nieprawidłowa kwota. Wpisz ją na przykład tak: 1234,56 lub 1 234,56."));
    } else {
        setPalette(QPalette());
        setToolTip(QString());
    }
}

void DecimalBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    showValidity();
}

void DecimalBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (holdsAmount())
        showValue();
    // With focus gone, unfinished text such as "1 23" is marked now.
    showValidity();
}

}  // namespace sidrel::ui
