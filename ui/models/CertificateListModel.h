#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "classes/CertificateInfo.h"
#endif

#include <QAbstractTableModel>

#include <vector>

namespace sidrel::ui {

// The rows of the certificate grid, kept apart from the dialog: seven
// columns bound to the row's properties of the same name.
class CertificateListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Status, ForWho, FromWho, ValidFrom, ValidTo, PrivateKey, ID, ColumnCount };
    // The name of a picture cell's image (such as "key_ok").
    static constexpr int PictureNameRole = Qt::UserRole + 2;

    explicit CertificateListModel(QObject* parent = nullptr);

    // Replaces every row.
    void setRows(std::vector<CertificateInfo> rows);
    const CertificateInfo& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    const std::vector<CertificateInfo>& rows() const noexcept { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<CertificateInfo> rows_;
};

}  // namespace sidrel::ui
