/*
 * Shows the authorizing-data history list as a flat Qt table that reads its row count and cells
 * from the source on every request and copies nothing. The constructor registers the model as the
 * source's listener and the destructor removes it. Each source notification is passed on to Qt:
 * every aboutTo callback opens a begin call that the matching after callback closes, so the source
 * must send them in pairs around each change. Picture columns answer only the picture,
 * picture-name and tooltip roles. Data columns answer the alignment and display roles.
 */
#include "models/DataRecordListModel.h"

#include "controls/DecimalText.h"
#include "forms/GridLook.h"
#include "images/Images.h"
#include "models/DateTimeText.h"

namespace sidrel::ui {
namespace {

// There is one entry per Column value, eight in all, and each is indexed by the enum. The three
// picture columns have empty titles.
const char* const kHeaders[] = {"", "", "NIP/PESEL", "Pierwsze imię", "Nazwisko", "Data urodzenia", "Kwota", ""};

// An absent value shows as empty text rather than an empty variant, so the cell always holds a
// string.
QString text(const std::optional<std::string>& value)
{
    return QString::fromStdString(value.value_or(""));
}

}  // namespace

DataRecordListModel::DataRecordListModel(AuthorizingData::DataRecordSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source)
{
    // From here on the source calls back into this model, which is why the destructor must clear
    // the listener before the model goes away.
    source_.setListener(this);
}

DataRecordListModel::~DataRecordListModel()
{
    source_.setListener(nullptr);
}

// data() treats a non-null result as the sign of a picture column, so Select, Edit and Delete
// never reach the record lookup.
const char* DataRecordListModel::pictureName(int column) noexcept
{
    switch (column) {
    case Select: return "move_left_flat_12px";
    case Edit: return "Action_Edit_12x12";
    case Delete: return "Action_Delete_12x12";
    default: return nullptr;
    }
}

const char* DataRecordListModel::toolTip(int column) noexcept
{
    switch (column) {
    case Select: return "Wybierz zapis";
    case Edit: return "Edytuj zapis";
    case Delete: return "Usuń zapis";
    default: return nullptr;
    }
}

int DataRecordListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(source_.Count());
}

int DataRecordListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DataRecordListModel::data(const QModelIndex& index, int role) const
{
    // The row count is read from the source at each call, so an index made before a removal
    // returns empty instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const int column = index.column();
    if (const char* picture = pictureName(column)) {
        switch (role) {
        case GridDelegate::PictureRole: return Images::pixmap(picture);
        case PictureNameRole: return QString::fromLatin1(picture);
        case Qt::ToolTipRole: return QString::fromUtf8(toolTip(column));
        default: return {};
        }
    }
    const auto& record = *source_[static_cast<std::size_t>(index.row())];
    // Birth dates are centred and amounts are right-aligned. Every other data column is
    // left-aligned.
    if (role == Qt::TextAlignmentRole) {
        if (column == DataUrodzenia)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (column == Kwota)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case Identyfikator: return text(record.Identyfikator());
    case PierwszeImie: return text(record.PierwszeImie());
    case Nazwisko: return text(record.Nazwisko());
    // This shows the date in the user's short format with padded day and month.
    case DataUrodzenia: return shortDateText(record.DataUrodzenia());
    case Kwota: return decimalText(record.Kwota());
    default: return {};
    }
}

QVariant DataRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal titles exist, and rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags DataRecordListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataRecordListModel::aboutToReset()
{
    beginResetModel();
}

void DataRecordListModel::reset()
{
    endResetModel();
}

// Each insertion covers one row, so index 3 gives beginInsertRows with first and last both 3.
void DataRecordListModel::aboutToInsert(std::size_t index)
{
    beginInsertRows({}, static_cast<int>(index), static_cast<int>(index));
}

void DataRecordListModel::inserted(std::size_t)
{
    endInsertRows();
}

void DataRecordListModel::aboutToRemove(std::size_t index)
{
    beginRemoveRows({}, static_cast<int>(index), static_cast<int>(index));
}

void DataRecordListModel::removed(std::size_t)
{
    endRemoveRows();
}

// The property name is ignored and the whole row is refreshed, from column 0 to Delete.
void DataRecordListModel::changed(std::size_t index, std::string_view)
{
    const int row = static_cast<int>(index);
    emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
}

}  // namespace sidrel::ui
