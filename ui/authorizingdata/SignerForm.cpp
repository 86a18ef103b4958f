/*
 * Builds and runs the authorizing-data signing dialog: an edit panel of five controls bound to a
 * DataRecord, a history grid over a registry-held DataRecordSource, and a row of buttons. The
 * public constructors make the settings subkey and the signing core before delegating to the
 * private one, which calls build. build lays out the panels, loads and sorts the history, attaches
 * the list model and then the binding, which starts on a fresh DataRecord. Clicks, double clicks
 * and keys on the grid reach the event filter and copy, edit or remove history entries. Podpisz
 * runs sign, which validates, asks about duplicates, signs through the core, records the use in
 * the history and accepts.
 */
#include "authorizingdata/SignerForm.h"

#include "base/Clock.h"
#include "base/Error.h"
#include "base/ExceptionExtensions.h"
#include "base/Pesel.h"
#include "controls/DecimalBox.h"
#include "forms/AnchoredPanel.h"
#include "forms/DesignFont.h"
#include "forms/GridLook.h"
#include "forms/MessageBoxes.h"
#include "forms/SignaturesListForm.h"
#include "forms/SigningCoreParts.h"
#include "forms/WeightedColumns.h"
#include "models/DataRecordListModel.h"
#include "models/DateTimeText.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace sidrel::ui::AuthorizingData::Forms {
namespace {

// The designed client size; the button panel's right-anchored places are measured from this width.
constexpr int kDesignWidth = 884;
constexpr int kDesignHeight = 221;
// The smallest window of 900 x 260 less the frame of a Windows dialog.
constexpr int kMinimumWidth = 884;
constexpr int kMinimumHeight = 221;
// The edit panel keeps this width; the history grid takes all the width beyond it.
constexpr int kEditPanelWidth = 380;
constexpr int kButtonPanelHeight = 50;
// Each history row's fixed height, enforced both by the delegate and by the vertical header.
constexpr int kRowHeight = 20;
// Width of the two leading columns and the last one, which the WeightedColumns rules keep fixed.
constexpr int kIconColumnWidth = 20;

// The birth-date picker's range; fillBirthDateFromPesel falls back to its earliest date when a
// date lies outside it.
const QDate kEarliestBirthDate(1900, 1, 1);
const QDate kLatestBirthDate(2100, 1, 1);

// Throws ArgumentNullError for an absent key; otherwise returns the kSubKeyName subkey, which is
// created when missing.
RegistryKey authorizingDataKey(const std::optional<RegistryKey>& settingKey)
{
    if (!settingKey)
        throw ArgumentNullError("settingKey");
    return settingKey->CreateSubKey(SignerForm::kSubKeyName);
}

// The grid's rows keep the designed height whatever their content.
class HistoryGridDelegate : public GridDelegate {
public:
    using GridDelegate::GridDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the base delegate's width but replaces its height with kRowHeight.
        return {GridDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

}  // namespace

// The public forms make the subkey and then the core in the arguments of
// this one (braced, so in that order), before the dialog's widgets exist:
// a refused input is reported as itself even where no window could be shown.
SignerForm::SignerForm(RegistryKey settingKey, sidrel::Parameters& parameters, signingcore::Owned<SignerCore> core)
    : settingKey_(std::move(settingKey)), parameters_(parameters), signerCore_(std::move(core))
{
    // build reads settingKey_ and signerCore_, which the initializer list has already set.
    build();
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       const std::string& fileNameToSign, const std::string& fileNameSigned, ContentType contentType)
    : SignerForm{authorizingDataKey(settingKey), parameters,
                 signingcore::make<SignerCore>(parameters, fileNameToSign, fileNameSigned, contentType)}
{
}

SignerForm::SignerForm(const std::optional<RegistryKey>& settingKey, sidrel::Parameters& parameters,
                       Stream& streamToSign, Stream& streamSigned, const std::string& attachmentFileName,
                       ContentType contentType)
    : SignerForm{authorizingDataKey(settingKey), parameters,
                 signingcore::make<SignerCore>(parameters, streamToSign, streamSigned, attachmentFileName,
                                               contentType)}
{
}

SignerForm::~SignerForm()
{
    disposeSilently();
}

void SignerForm::build()
{
    setWindowTitle(QStringLiteral("Podaj dane autoryzujące do podpisu"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(designFont(8));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // Starts at the minimum size, so the window can only grow from here.
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* editPanel = new QWidget(this);
    editPanel->setFixedWidth(kEditPanelWidth);
    // Creates the five edit controls that the tab order, the signals and the binding below expect
    // to exist.
    layOutEditPanel(*editPanel);
    viewHistory_ = new QTableView(this);
    viewHistory_->setObjectName(QStringLiteral("viewHistory"));

    auto* buttonPanel = new AnchoredPanel(kDesignWidth, kButtonPanelHeight, this);
    buttonSignatures_ = new QPushButton(QStringLiteral("Istniejące podpisy"), buttonPanel);
    buttonSignatures_->setObjectName(QStringLiteral("buttonSignatures"));
    buttonSign_ = new QPushButton(QStringLiteral("Podpisz"), buttonPanel);
    buttonSign_->setObjectName(QStringLiteral("buttonSign"));
    buttonSign_->setDefault(true);
    buttonCancel_ = new QPushButton(QStringLiteral("Anuluj"), buttonPanel);
    buttonCancel_->setObjectName(QStringLiteral("buttonCancel"));
    buttonPanel->place(*buttonSignatures_, QRect(12, 13, 125, 25), AnchoredPanel::Anchor::Left);
    // Right-anchored: a 12-pixel margin, the 70-wide Cancel button and a 6-pixel gap come before
    // this 125-wide button, so x = 884 - 213 = 671.
    buttonPanel->place(*buttonSign_, QRect(kDesignWidth - 12 - 70 - 6 - 125, 13, 125, 25),
                       AnchoredPanel::Anchor::Right);
    // x = 884 - 82 = 802, which leaves the 12-pixel right margin.
    buttonPanel->place(*buttonCancel_, QRect(kDesignWidth - 12 - 70, 13, 70, 25), AnchoredPanel::Anchor::Right);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(editPanel);
    // With stretch 1 the grid takes all extra space when the window grows, while the edit panel
    // keeps its fixed width.
    top->addWidget(viewHistory_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top, 1);
    layout->addWidget(buttonPanel);

    setTabOrder(editIdentyfikator_, editPierwszeImie_);
    setTabOrder(editPierwszeImie_, editNazwisko_);
    setTabOrder(editNazwisko_, editDataUrodzenia_);
    setTabOrder(editDataUrodzenia_, editKwota_);
    setTabOrder(editKwota_, viewHistory_);
    setTabOrder(viewHistory_, buttonSignatures_);
    setTabOrder(buttonSignatures_, buttonSign_);
    setTabOrder(buttonSign_, buttonCancel_);

    connect(buttonSign_, &QPushButton::clicked, this, guardedSlot([this] { sign(); }));
    connect(buttonCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonSignatures_, &QPushButton::clicked, this,
            guardedSlot([this] { SignaturesListForm::showOver(signerCore_->Signatures(), *this); }));
    // Every change to the identifier text may overwrite the birth date with one read from a PESEL.
    connect(editIdentyfikator_, &QLineEdit::textChanged, this,
            guardedSlot([this](const QString& text) { fillBirthDateFromPesel(text); }));

    editIdentyfikator_->setFocus();
    // The history must be loaded before layOutHistory builds its model over historySource_.
    loadHistory();
    layOutHistory();
    binding_ = std::make_unique<DataRecordBinding>(
        DataRecordBinding::Controls{*editIdentyfikator_, *editPierwszeImie_, *editNazwisko_, *editDataUrodzenia_,
                                    *editKwota_},
        [this](const std::function<void()>& handler) { guarded(handler); });
    // The panel starts on a new, empty DataRecord rather than on a history entry.
    binding_->bind(std::make_shared<DataRecord>());
    SignaturesListForm::showCount(*buttonSignatures_, signerCore_->Signatures());
}

void SignerForm::layOutEditPanel(QWidget& panel)
{
    editIdentyfikator_ = new QLineEdit(&panel);
    editIdentyfikator_->setObjectName(QStringLiteral("editIdentyfikator"));
    editPierwszeImie_ = new QLineEdit(&panel);
    editPierwszeImie_->setObjectName(QStringLiteral("editPierwszeImie"));
    editPierwszeImie_->setMaxLength(30);
    editNazwisko_ = new QLineEdit(&panel);
    editNazwisko_->setObjectName(QStringLiteral("editNazwisko"));
    editNazwisko_->setMaxLength(81);
    // Starts at 2000-01-01 and accepts only dates within the birth-date range.
    editDataUrodzenia_ = new QDateEdit(QDate(2000, 1, 1), &panel);
    editDataUrodzenia_->setObjectName(QStringLiteral("editDataUrodzenia"));
    editDataUrodzenia_->setDateRange(kEarliestBirthDate, kLatestBirthDate);
    editDataUrodzenia_->setDisplayFormat(shortDateFormat());
    editDataUrodzenia_->setCalendarPopup(true);
    editKwota_ = new DecimalBox(&panel);
    editKwota_->setObjectName(QStringLiteral("editKwota"));

    // Label, control and control width for each row; the loop below stacks the rows 30 pixels
    // apart.
    const struct {
        const char* label;
        QWidget* control;
        int width;
    } fields[] = {
        {"NIP lub PESEL", editIdentyfikator_, 150}, {"Pierwsze imię", editPierwszeImie_, 250},
        {"Nazwisko", editNazwisko_, 250},           {"Data urodzenia", editDataUrodzenia_, 120},
        {"Kwota", editKwota_, 150},
    };
    int top = 15;
    for (const auto& field : fields) {
        auto* label = new QLabel(QString::fromUtf8(field.label), &panel);
        // Each label sits 3 pixels lower than its control and is set as that control's buddy.
        label->setGeometry(12, top + 3, 100, 17);
        label->setBuddy(field.control);
        field.control->setGeometry(115, top, field.width, 23);
        // Rows land at y = 15, 45, 75, 105 and 135.
        top += 30;
    }
}

void SignerForm::loadHistory()
{
    // Creates the History subkey under the component's subkey when it is missing.
    const RegistryKey historyKey = settingKey_.CreateSubKey(kHistoryKeyName);
    historySource_ = std::make_unique<DataRecordSource>(historyKey);
    // Entries are ordered by each record's Order.
    historySource_->ApplySort([](const DataRecord& record) { return record.Order(); });
}

void SignerForm::layOutHistory()
{
    historyModel_ = std::make_unique<DataRecordListModel>(*historySource_);
    viewHistory_->setModel(historyModel_.get());
    applyGridLook(*viewHistory_);
    viewHistory_->setFont(designFont(8));
    // The view is passed as parent, so it owns and deletes the delegate.
    viewHistory_->setItemDelegate(new HistoryGridDelegate({}, viewHistory_));
    viewHistory_->setWordWrap(false);
    // Fixed sections of kRowHeight mean rows cannot be resized and each one matches the delegate's
    // height.
    viewHistory_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    viewHistory_->verticalHeader()->setMinimumSectionSize(kRowHeight);
    viewHistory_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = viewHistory_->horizontalHeader();
    // Columns may be dragged to new places; keepFrozenColumnsFirst then moves Select and Edit
    // back.
    header->setSectionsMovable(true);
    // Non-clickable headers, so a click on them starts no sort.
    header->setSectionsClickable(false);
    // One rule per column, eight in all: the two leading columns and the last one are fixed, and
    // the middle five share the remaining width by weight.
    new WeightedColumns(*viewHistory_, {
                                           WeightedColumns::Rule::fixed(kIconColumnWidth),
                                           WeightedColumns::Rule::fixed(kIconColumnWidth),
                                           WeightedColumns::Rule::fill(15, 90),
                                           WeightedColumns::Rule::fill(25, 50),
                                           WeightedColumns::Rule::fill(25, 50),
                                           WeightedColumns::Rule::fill(15, 80),
                                           WeightedColumns::Rule::fill(20, 100),
                                           WeightedColumns::Rule::fixed(kIconColumnWidth),
                                       });
    // The grid receives the keyboard and focus events and its viewport the mouse events;
    // eventFilter tells them apart by the watched object.
    viewHistory_->installEventFilter(this);
    viewHistory_->viewport()->installEventFilter(this);
    connect(viewHistory_, &QTableView::clicked, this,
            guardedSlot([this](const QModelIndex& index) { historyClicked(index); }));
    connect(header, &QHeaderView::sectionMoved, this, guardedSlot([this] { keepFrozenColumnsFirst(); }));
}

// Binds the given record itself, not a copy, so edits in the panel change that very record.
void SignerForm::edit(std::shared_ptr<DataRecord> record)
{
    binding_->bind(std::move(record));
    editIdentyfikator_->setFocus();
}

void SignerForm::takeCopyOf(std::size_t row)
{
    // Copies the entry so that edits in the panel leave the stored history record untouched.
    edit(std::make_shared<DataRecord>(*(*historySource_)[row]));
}

void SignerForm::historyClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const auto row = static_cast<std::size_t>(index.row());
    // Select copies the entry, Edit binds the stored entry itself, and Delete removes it without
    // asking, unlike the Delete key; other columns do nothing.
    switch (index.column()) {
    case DataRecordListModel::Select: takeCopyOf(row); break;
    case DataRecordListModel::Edit: edit((*historySource_)[row]); break;
    case DataRecordListModel::Delete: historySource_->RemoveAt(row); break;
    default: break;
    }
}

void SignerForm::historyDoubleClicked(const QModelIndex& index)
{
    // The first click of it did the delete column's work already; a second
    // removal would take another row with it.
    if (!index.isValid() || index.column() == DataRecordListModel::Delete)
        return;
    takeCopyOf(static_cast<std::size_t>(index.row()));
}

bool SignerForm::historyMouseEvent(QEvent& event)
{
    if (event.type() == QEvent::MouseButtonDblClick) {
        const auto& mouse = static_cast<QMouseEvent&>(event);
        // Only a left-button double click is taken; any other goes on to the grid.
        if (mouse.button() != Qt::LeftButton)
            return false;
        // Handled here and not by the grid, which would take its second
        // press for another click on whatever row is under it now.
        swallowRelease_ = true;
        // position() is in viewport coordinates, which is what indexAt expects.
        historyDoubleClicked(viewHistory_->indexAt(mouse.position().toPoint()));
        return true;
    }
    // Swallows exactly one release after a handled double click and clears the flag: press,
    // release, press (flag set), release (swallowed, flag false).
    return event.type() == QEvent::MouseButtonRelease && std::exchange(swallowRelease_, false);
}

bool SignerForm::historyKeyboardEvent(QEvent& event)
{
    // Gaining focus selects an entry, but the event still passes on so the grid does its own focus
    // handling.
    if (event.type() == QEvent::FocusIn) {
        showCurrentEntry();
        return false;
    }
    const QModelIndex current = viewHistory_->currentIndex();
    // Without an entry Enter keeps its meaning: it signs.
    if (event.type() != QEvent::KeyPress || !current.isValid())
        return false;
    const auto row = static_cast<std::size_t>(current.row());
    // Return and Enter copy the current entry into the panel and Delete asks before removing it;
    // every other key goes to the grid.
    switch (static_cast<QKeyEvent&>(event).key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: takeCopyOf(row); return true;
    case Qt::Key_Delete: removeAfterQuestion(row); return true;
    default: return false;
    }
}

void SignerForm::showCurrentEntry()
{
    // An empty grid has nothing to show, and an existing selection is left as it is.
    if (historyModel_->rowCount() == 0 || viewHistory_->selectionModel()->hasSelection())
        return;
    const QModelIndex current = viewHistory_->currentIndex();
    viewHistory_->selectRow(current.isValid() ? current.row() : 0);
}

void SignerForm::removeAfterQuestion(std::size_t row)
{
    // The question names the entry by its identifier and names, skipping absent or empty ones and
    // joining the rest with spaces.
    const DataRecord& record = *(*historySource_)[row];
    QStringList entry;
    for (const std::optional<std::string>& text : {record.Identyfikator(), record.PierwszeImie(), record.Nazwisko()})
        if (text && !text->empty())
            entry << QString::fromStdString(*text);
    if (!askQuestion(*this, QStringLiteral("Czy na pewno usunąć zapis z historii?\n") + entry.join(u' ')))
        return;
    historySource_->RemoveAt(row);
    // Keeps a selection at the same position, or on the new last row: removing row 4 of rows 0 to
    // 4 leaves 4 rows and selects row 3.
    if (const int rows = historyModel_->rowCount(); rows > 0)
        viewHistory_->selectRow(std::min(static_cast<int>(row), rows - 1));
}

bool SignerForm::eventFilter(QObject* watched, QEvent* event)
{
    // With a null viewHistory_ nothing is consumed and the event goes to the base class.
    bool consumed = false;
    guarded([&] {
        if (!viewHistory_)
            return;
        if (watched == viewHistory_->viewport())
            consumed = historyMouseEvent(*event);
        else if (watched == viewHistory_)
            consumed = historyKeyboardEvent(*event);
    });
    // Events not taken here go on to DialogBase's own filter.
    return consumed || DialogBase::eventFilter(watched, event);
}

void SignerForm::keepFrozenColumnsFirst()
{
    QHeaderView* header = viewHistory_->horizontalHeader();
    // Select and Edit are each moved back to the visual position equal to their logical index,
    // Select first, so a drag cannot push them away from the front.
    for (const int column : {DataRecordListModel::Select, DataRecordListModel::Edit})
        if (header->visualIndex(column) != column)
            header->moveSection(header->visualIndex(column), column);
}

void SignerForm::fillBirthDateFromPesel(const QString& identifier)
{
    // Blank text leaves the date as it is.
    if (identifier.trimmed().isEmpty())
        return;
    const PESEL pesel(identifier.toStdString());
    // Text that is not a valid PESEL, or one without a date of birth, leaves the picker alone.
    if (!pesel.Valid() || !pesel.DateOfBirth())
        return;
    const DateTime& born = *pesel.DateOfBirth();
    const QDate date(born.year(), born.month(), born.day());
    // A date the picker cannot take gives its earliest one.
    const bool takesIt = date >= editDataUrodzenia_->minimumDate() && date <= editDataUrodzenia_->maximumDate();
    editDataUrodzenia_->setDate(takesIt ? date : editDataUrodzenia_->minimumDate());
}

void SignerForm::sign()
{
    // Data() is the record the panel is bound to, so a record taken through the Edit column is
    // checked and signed as itself.
    const std::shared_ptr<DataRecord> record = Data();
    const bool valid = validate(*record);
    // The core's signature list is searched for record->Convert(); a match asks before signing
    // again, and No ends here.
    if (signerCore_->Signatures().Contains(record->Convert()) &&
        !askQuestion(*this, QStringLiteral("Istnieje już podpis dla osoby o takich danych!\nCzy na pewno podpisać "
                                           "ponownie?")))
        return;
    if (!valid)
        return;
    try {
        // A throw leaves signSuccess_ unchanged and shows the exception's message; a false return
        // ends without any message.
        signSuccess_ = signerCore_->Sign(*record);
    } catch (...) {
        showWarning(*this, QString::fromStdString(messageOf(std::current_exception())));
    }
    if (!signSuccess_)
        return;
    // The output is complete: a history that cannot be written must not
    // turn the signing into a failure.
    try {
        recordUse();
    } catch (...) {
    }
    // Reached only after a successful Sign.
    accept();
}

bool SignerForm::validate(DataRecord& record)
{
    try {
        // Validate reports a fault by throwing, and its message is shown to the user.
        record.Validate();
    } catch (...) {
        showWarning(*this, QString::fromStdString(messageOf(std::current_exception())));
        return false;
    }
    // The record keeps the last amount the box could read; the text the box
    // shows is what the user means.
    if (!editKwota_->holdsAmount()) {
        // The warning quotes the box's text exactly as shown.
        showWarning(*this, QStringLiteral("Podana kwota %1 nie jest poprawna!\nWpisz ją na przykład tak: 1234,56 lub "
                                          "1 234,56.")
                               .arg(editKwota_->text()));
        return false;
    }
    return true;
}

void SignerForm::recordUse()
{
    const std::shared_ptr<DataRecord> record = Data();
    const DateTime now = Clock::now();
    // Equals decides which stored entry this use belongs to; only the first match is updated and
    // the search stops there.
    for (std::size_t index = 0; index < historySource_->Count(); ++index) {
        if (!(*historySource_)[index]->Equals(record.get()))
            continue;
        // The stored record keeps its own texts. Its Rank is counted on the
        // one stored now, which another process may have raised since the
        // history was loaded.
        historySource_->Update(index, [now](DataRecord& used, const DataRecord* stored) {
            // Example: an entry loaded with Rank 3 that another process raised to 5 becomes 6;
            // with no stored record, the in-memory 3 becomes 4.
            used.setRank((stored ? stored->Rank() : used.Rank()) + 1);
            used.setDataUzycia(now);
        });
        return;
    }
    // A record not yet in the history is added with both dates set to this moment.
    record->setDataZapisu(now);
    record->setDataUzycia(now);
    historySource_->Add(record);
}

void SignerForm::disposeParts()
{
    // binding_ stays null when build ends before it is made.
    if (binding_)
        binding_->unbind();
    signerCore_->Dispose();
}

SigningDialogFactory SignerForm::factory()
{
    return SigningDialogFactory::of<SignerForm>();
}

}  // namespace sidrel::ui::AuthorizingData::Forms
