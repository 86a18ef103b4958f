/*
 * A table model over a vector of CertificateInfo, one row per certificate; setRows replaces all
 * rows in one reset. data() gives every column the certificate's comment as a tooltip. The status
 * and private-key columns answer with a picture and its name, and the other columns with text and
 * alignment. Captions come from a fixed table.
 */
#include "models/CertificateListModel.h"

#include "forms/DesignFont.h"
#include "forms/GridLook.h"
#include "models/DateTimeText.h"

namespace sidrel::ui {
namespace {

// headerData indexes this array by section, so its order follows the column numbering and it needs
// ColumnCount entries.
const char* const kHeaders[] = {"Stan", "Wystawiony dla", "Wystawiony przez", "Ważny od",
                                "Ważny do", "Klucz prywatny", "Numer seryjny"};

}  // namespace

CertificateListModel::CertificateListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void CertificateListModel::setRows(std::vector<CertificateInfo> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int CertificateListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CertificateListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CertificateListModel::data(const QModelIndex& index, int role) const
{
    // rowCount() with no argument uses the root parent, so an index past the last row gives
    // nothing.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CertificateInfo& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<Column>(index.column());
    // Answered before the column switch, so picture columns get the tooltip too; an empty comment
    // gives no tooltip.
    if (role == Qt::ToolTipRole) {
        const std::string comment = row.Comment();
        return comment.empty() ? QVariant() : QVariant(QString::fromStdString(comment));
    }
    switch (column) {
    case Status:
        if (role == GridDelegate::PictureRole)
            return row.StatusIcon();
        if (role == PictureNameRole)
            return QString::fromLatin1(row.StatusIconName());
        // Picture columns answer no other role, not even alignment.
        return {};
    case PrivateKey:
        if (role == GridDelegate::PictureRole)
            return row.PrivateKeyIcon();
        if (role == PictureNameRole)
            return QString::fromLatin1(row.PrivateKeyIconName());
        return {};
    case ForWho:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(row.ForWho());
        // Only this column gets the design font.
        if (role == Qt::FontRole)
            return designFont(12);
        break;
    case FromWho:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(row.FromWho());
        break;
    case ValidFrom:
    case ValidTo:
        if (role == Qt::DisplayRole)
            return shortDateTimeText(column == ValidFrom ? row.ValidFrom() : row.ValidTo());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        // Date columns return here, so they stay centred rather than taking the left alignment
        // below.
        return {};
    case ID:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(row.ID());
        break;
    case ColumnCount: return {};
    }
    // Reached only by text columns that break out of the switch, and by a column number outside
    // the enumeration.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant CertificateListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags CertificateListModel::flags(const QModelIndex& index) const
{
    // Rows can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace sidrel::ui
