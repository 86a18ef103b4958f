/*
 * Shows a fixed list of signature rows as a flat five-column table. The rows are moved in at
 * construction and no method here changes them afterwards. Optional fields that are absent yield
 * empty variants, so their cells stay blank. Every cell is left-aligned.
 */
#include "models/SignaturesListModel.h"

#include "models/DateTimeText.h"

namespace sidrel::ui {
namespace {

// The titles follow the order of the Column enum, from Subject to SigningTime.
const char* const kHeaders[] = {"Podmiot", "Rodzaj identyfikatora", "Identyfikator", "Rodzaj podpisu",
                                "Czas podpisania"};

// An absent value gives an empty variant rather than empty text.
QVariant text(const std::optional<std::string>& value)
{
    return value ? QVariant(QString::fromStdString(*value)) : QVariant();
}

}  // namespace

SignaturesListModel::SignaturesListModel(std::vector<SignatureRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows))
{
}

int SignaturesListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SignaturesListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SignaturesListModel::data(const QModelIndex& index, int role) const
{
    // A column past the last one matches no case in the switch below and falls through to the
    // empty value at the end.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const SignatureRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (static_cast<Column>(index.column())) {
    case Subject: return text(row.Subject);
    case IdType: return text(row.IdType);
    case IdFull: return text(row.IdFull);
    case TypeText: return QString::fromStdString(row.TypeText);
    // This shows the local date and time, because a UTC signing time is converted first.
    case SigningTime: return row.SigningTime ? QVariant(shortDateTimeText(*row.SigningTime)) : QVariant();
    case ColumnCount: break;
    }
    return {};
}

QVariant SignaturesListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags SignaturesListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace sidrel::ui
