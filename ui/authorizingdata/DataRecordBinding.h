#pragma once

// moc of Qt 6.4 cannot parse <compare>, which this brings in.
#ifndef Q_MOC_RUN
#include "authorizingdata/DataRecord.h"
#endif

#include <QMetaObject>

#include <cstdint>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QDateEdit;
class QLineEdit;

namespace sidrel::ui {

class DecimalBox;

namespace AuthorizingData {

// Binds the five edit controls of the authorizing-data dialog to one record
// both ways: every change of a control sets its property of the record at
// once, and every change event of the record shows the property's value in
// its control. Showing a value in a control does not set it back, but it
// does reach whatever else listens to that control.
class DataRecordBinding {
public:
    using DataRecord = ::sidrel::AuthorizingData::DataRecord;

    struct Controls {
        QLineEdit& identyfikator;
        QLineEdit& pierwszeImie;
        QLineEdit& nazwisko;
        QDateEdit& dataUrodzenia;
        DecimalBox& kwota;
    };
    // Runs a control's change handler; the dialog passes its guard, which
    // keeps failures away from Qt.
    using Guard = std::function<void(const std::function<void()>&)>;

    DataRecordBinding(Controls controls, Guard guard);
    ~DataRecordBinding();
    DataRecordBinding(const DataRecordBinding&) = delete;
    DataRecordBinding& operator=(const DataRecordBinding&) = delete;

    // Follows `record` from now on, showing each property in its control in
    // the panel's order (identifier, names, date of birth, amount).
    void bind(std::shared_ptr<DataRecord> record);
    // Lets go of the record; the controls keep what they show.
    void unbind() noexcept;

    const std::shared_ptr<DataRecord>& record() const noexcept { return record_; }

private:
    enum Property { Identyfikator, PierwszeImie, Nazwisko, DataUrodzenia, Kwota, PropertyCount };

    void show(Property property);
    void take(Property property);
    void showChanged(std::string_view propertyName);

    Controls controls_;
    Guard guard_;
    std::vector<QMetaObject::Connection> connections_;
    std::shared_ptr<DataRecord> record_;
    std::uint64_t subscription_ = 0;
    // The property whose control is being shown a value (not taken back).
    int showing_ = -1;
};

}  // namespace AuthorizingData
}  // namespace sidrel::ui
