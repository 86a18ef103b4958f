#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "authorizingdata/DataRecordLayout.h"
#endif

#include <QAbstractTableModel>

namespace sidrel::ui {

// The rows of the authorizing-data history grid, kept apart from the
// dialog: a view of the bindable history list that follows its every
// change, a record edited in place included. Three picture columns (select,
// edit, delete, with their tooltips) frame the five data columns.
class DataRecordListModel : public QAbstractTableModel, private RegistrySourceListener {
    Q_OBJECT

public:
    enum Column { Select, Edit, Identyfikator, PierwszeImie, Nazwisko, DataUrodzenia, Kwota, Delete, ColumnCount };
    // The name of a picture cell's image (such as "Action_Edit_12x12").
    static constexpr int PictureNameRole = Qt::UserRole + 2;

    // Listens to `source` until it is destroyed; `source` outlives it.
    explicit DataRecordListModel(AuthorizingData::DataRecordSource& source, QObject* parent = nullptr);
    ~DataRecordListModel() override;

    AuthorizingData::DataRecordSource& source() const noexcept { return source_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The picture column's image name and tooltip; null for a data column.
    static const char* pictureName(int column) noexcept;
    static const char* toolTip(int column) noexcept;

private:
    void aboutToReset() override;
    void reset() override;
    void aboutToInsert(std::size_t index) override;
    void inserted(std::size_t index) override;
    void aboutToRemove(std::size_t index) override;
    void removed(std::size_t index) override;
    void changed(std::size_t index, std::string_view propertyName) override;

    AuthorizingData::DataRecordSource& source_;
};

}  // namespace sidrel::ui
