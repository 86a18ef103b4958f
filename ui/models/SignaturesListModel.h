#pragma once

// moc of Qt 6.4 cannot parse <compare>, which these bring in; it needs
// none of them.
#ifndef Q_MOC_RUN
#include "classes/SignatureRow.h"
#endif

#include <QAbstractTableModel>

#include <vector>

namespace sidrel::ui {

// The signatures of the list dialog, in document order, five columns.
class SignaturesListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Subject, IdType, IdFull, TypeText, SigningTime, ColumnCount };

    explicit SignaturesListModel(std::vector<SignatureRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SignatureRow> rows_;
};

}  // namespace sidrel::ui
