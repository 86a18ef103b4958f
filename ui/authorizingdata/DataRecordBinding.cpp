/*
 * Keeps five controls and one record in step both ways. Each control's change signal runs through
 * the guard into take, which writes that property of the record. Each PropertyChanged event of the
 * record is matched by name against kPropertyNames and passed to show, which writes the control
 * only when its value differs. While show writes a control, showing_ holds that property, so the
 * control's own change signal is not written back. Edits reach a record only after bind; unbind
 * runs before each rebind and on destruction.
 */
#include "authorizingdata/DataRecordBinding.h"

#include "controls/DecimalBox.h"

#include <QDateEdit>
#include <QLineEdit>

#include <array>
#include <utility>

namespace sidrel::ui::AuthorizingData {
namespace {

// The order must match the Property enum, because showChanged casts an index in this array to a
// Property.
constexpr std::array<std::string_view, 5> kPropertyNames = {"Identyfikator", "PierwszeImie", "Nazwisko",
                                                             "DataUrodzenia", "Kwota"};

QString qText(const std::optional<std::string>& text)
{
    return QString::fromStdString(text.value_or(""));
}

// Leaves an equal text alone, so a record event with no real change fires no textChanged.
void showText(QLineEdit& edit, const std::optional<std::string>& value)
{
    const QString text = qText(value);
    if (edit.text() != text)
        edit.setText(text);
}

}  // namespace

// Each connection captures its own Property, so one take handles all five controls. The guard runs
// take, and the dialog's guard keeps failures away from Qt.
DataRecordBinding::DataRecordBinding(Controls controls, Guard guard)
    : controls_(controls), guard_(std::move(guard))
{
    const auto onChange = [this](Property property) {
        return [this, property] { guard_([this, property] { take(property); }); };
    };
    connections_ = {
        QObject::connect(&controls_.identyfikator, &QLineEdit::textChanged, onChange(Identyfikator)),
        QObject::connect(&controls_.pierwszeImie, &QLineEdit::textChanged, onChange(PierwszeImie)),
        QObject::connect(&controls_.nazwisko, &QLineEdit::textChanged, onChange(Nazwisko)),
        QObject::connect(&controls_.dataUrodzenia, &QDateEdit::dateChanged, onChange(DataUrodzenia)),
        QObject::connect(&controls_.kwota, &DecimalBox::valueChanged, onChange(Kwota)),
    };
}

// Unbinding first stops the record from calling show. Disconnecting then stops the controls from
// calling take on a destroyed object.
DataRecordBinding::~DataRecordBinding()
{
    unbind();
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
}

// The subscription is made before the first show, and then all five properties are shown in enum
// order. A null record leaves the binding unbound.
void DataRecordBinding::bind(std::shared_ptr<DataRecord> record)
{
    unbind();
    record_ = std::move(record);
    if (!record_)
        return;
    subscription_ = record_->PropertyChanged().subscribe([this](std::string_view name) { showChanged(name); });
    for (int property = 0; property < PropertyCount; ++property)
        show(static_cast<Property>(property));
}

// A subscription of 0 means there is nothing to unsubscribe.
void DataRecordBinding::unbind() noexcept
{
    if (record_ && subscription_ != 0)
        record_->PropertyChanged().unsubscribe(subscription_);
    subscription_ = 0;
    record_.reset();
}

// A name not in kPropertyNames is ignored.
void DataRecordBinding::showChanged(std::string_view propertyName)
{
    for (std::size_t property = 0; property < kPropertyNames.size(); ++property)
        if (kPropertyNames[property] == propertyName)
            show(static_cast<Property>(property));
}

void DataRecordBinding::show(Property property)
{
    if (!record_)
        return;
    // Keeps a record alive that the control's other listeners replace.
    const std::shared_ptr<DataRecord> record = record_;
    // The outer value is saved and restored, so a nested show started by another listener does not
    // clear the mark. For example, showing Nazwisko inside a show of Kwota puts showing_ back to
    // Kwota afterwards.
    const int outer = std::exchange(showing_, property);
    switch (property) {
    case Identyfikator: showText(controls_.identyfikator, record->Identyfikator()); break;
    case PierwszeImie: showText(controls_.pierwszeImie, record->PierwszeImie()); break;
    case Nazwisko: showText(controls_.nazwisko, record->Nazwisko()); break;
    case DataUrodzenia: {
        const DateTime& value = record->DataUrodzenia();
        const QDate date(value.year(), value.month(), value.day());
        if (controls_.dataUrodzenia.date() != date)
            controls_.dataUrodzenia.setDate(date);
        break;
    }
    // The amount is passed on without comparing it first.
    case Kwota: controls_.kwota.setValue(record->Kwota()); break;
    case PropertyCount: break;
    }
    showing_ = outer;
}

void DataRecordBinding::take(Property property)
{
    // Returns when the change comes from show writing this same property, which stops a value from
    // echoing back into the record.
    if (!record_ || showing_ == property)
        return;
    const std::shared_ptr<DataRecord> record = record_;
    switch (property) {
    case Identyfikator: record->setIdentyfikator(controls_.identyfikator.text().toStdString()); break;
    case PierwszeImie: record->setPierwszeImie(controls_.pierwszeImie.text().toStdString()); break;
    case Nazwisko: record->setNazwisko(controls_.nazwisko.text().toStdString()); break;
    case DataUrodzenia: {
        const QDate date = controls_.dataUrodzenia.date();
        record->setDataUrodzenia(DateTime(date.year(), date.month(), date.day()));
        break;
    }
    case Kwota: record->setKwota(controls_.kwota.Value()); break;
    case PropertyCount: break;
    }
}

}  // namespace sidrel::ui::AuthorizingData
