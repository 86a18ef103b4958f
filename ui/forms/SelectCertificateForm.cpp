/*
 * Builds the certificate picker: a grid fed by CertificateListModel above a panel with Select,
 * Cancel and two filter check boxes. LoadCertificates pulls the store through storeLister_, drops
 * rows by the filters, sorts them by each row's Order with a collator, hands them to the model and
 * selects the first row. Every selection change recomputes whether Select is enabled. The Select
 * button, a double click, Enter in the grid and AutoSelectCertificate all lead to pressSelect.
 * pressSelect records the certificate, runs the handlers and, unless one cancels, updates the
 * ranking and accepts. Slots and the event filter run inside DialogBase's guarded wrappers.
 */
#include "forms/SelectCertificateForm.h"

#include "base/Clock.h"
#include "classes/CertificateInfo.h"
#include "forms/AnchoredPanel.h"
#include "forms/CertificateDetailsDialog.h"
#include "forms/DesignFont.h"
#include "forms/GridLook.h"
#include "forms/WeightedColumns.h"
#include "models/CertificateListModel.h"

#include <QCheckBox>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace sidrel::ui {
namespace {

// The starting window size; the panel's anchors are laid out against this width.
constexpr int kDesignWidth = 784;
constexpr int kDesignHeight = 410;
// The smallest window of 800 x 300 less the frame of a Windows dialog.
constexpr int kMinimumWidth = 784;
constexpr int kMinimumHeight = 261;
// Height of the bottom strip holding the buttons and check boxes.
constexpr int kPanelHeight = 50;
// Both check boxes end here, left of the Select button.
constexpr int kCheckBoxRight = 553;

// Compares character by character, folding only ASCII A to Z to lower case. For example "ab12"
// matches "AB12", while "ab1" never matches "ab12", because std::equal given both ends also
// compares the lengths.
bool sameThumbprint(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

QCheckBox* makeCheckBox(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setLayoutDirection(Qt::RightToLeft);  // the box right of its text
    // Both filters start ticked, so the first load already hides expired and unsuitable
    // certificates.
    box->setChecked(true);
    return box;
}

}  // namespace

// The buttons and check boxes take buttonPanel_ as parent. This works because buttonPanel_ is
// declared, and so initialised, before them.
SelectCertificateForm::SelectCertificateForm(std::optional<RegistryKey> settingKey, CertificateStoreLister storeLister,
                                             QWidget* parent)
    : DialogBase(parent),
      settingKey_(std::move(settingKey)),
      storeLister_(std::move(storeLister)),
      model_(new CertificateListModel(this)),
      grid_(new QTableView(this)),
      buttonPanel_(new AnchoredPanel(kDesignWidth, kPanelHeight, this)),
      selectButton_(new QPushButton(QStringLiteral("Wybierz"), buttonPanel_)),
      cancelButton_(new QPushButton(QStringLiteral("Anuluj"), buttonPanel_)),
      hideExpired_(makeCheckBox(QStringLiteral("Ukryj przeterminowane więcej niż 90 dni"), buttonPanel_)),
      hideUnsuitable_(makeCheckBox(QStringLiteral("Ukryj nieprzeznaczone do podpisu"), buttonPanel_))
{
    setWindowTitle(QStringLiteral("Wybierz certyfikat"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(designFont());
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    grid_->setModel(model_);
    applyGridLook(*grid_);
    grid_->setFont(designFont(9));
    // Only the ForWho and FromWho columns wrap their text; the other columns stay on one line.
    grid_->setItemDelegate(new GridDelegate({CertificateListModel::ForWho, CertificateListModel::FromWho}, grid_));
    grid_->setIconSize(QSize(40, 40));
    grid_->verticalHeader()->setMinimumSectionSize(20);
    grid_->horizontalHeader()->setSectionsMovable(true);
    // The filter lets Enter and F5 in the grid reach eventFilter before the table handles them.
    grid_->installEventFilter(this);
    // The rules go by column position: the first rule sizes column 0, and so on.
    new WeightedColumns(*grid_, {
                                    WeightedColumns::Rule::fixed(66),
                                    WeightedColumns::Rule::fill(40, 150),
                                    WeightedColumns::Rule::fill(40, 150),
                                    WeightedColumns::Rule::fit(100),
                                    WeightedColumns::Rule::fit(100),
                                    WeightedColumns::Rule::fixed(65, true),
                                    WeightedColumns::Rule::fill(20, 20),
                                });

    selectButton_->setDefault(true);
    // Both buttons are anchored right, so they follow the right edge when the dialog widens.
    buttonPanel_->place(*selectButton_, QRect(561, 13, 125, 25), AnchoredPanel::Anchor::Right);
    buttonPanel_->place(*cancelButton_, QRect(702, 13, 70, 25), AnchoredPanel::Anchor::Right);
    // Each box's right edge sits at kCheckBoxRight, with its width taken from its size hint. For
    // example, a hint 200 pixels wide puts the box's left edge at x = 353.
    for (const auto& [box, top] : {std::pair{hideExpired_, 9}, std::pair{hideUnsuitable_, 28}}) {
        const QSize size = box->sizeHint();
        buttonPanel_->place(*box, QRect(kCheckBoxRight - size.width(), top, size.width(), size.height()),
                            AnchoredPanel::Anchor::Right);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the grid all extra height, while the panel keeps its own height.
    layout->addWidget(grid_, 1);
    layout->addWidget(buttonPanel_);

    connect(selectButton_, &QPushButton::clicked, this, guardedSlot([this] { pressSelect(); }));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(hideExpired_, &QCheckBox::toggled, this, guardedSlot([this] { LoadCertificates(); }));
    connect(hideUnsuitable_, &QCheckBox::toggled, this, guardedSlot([this] { LoadCertificates(); }));
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guardedSlot([this] { updateSelectButton(); }));
    // A double click selects only while Select is enabled, so an unsuitable certificate cannot be
    // picked this way.
    connect(grid_, &QTableView::doubleClicked, this, guardedSlot([this](const QModelIndex& index) {
                if (index.isValid() && selectButton_->isEnabled())
                    pressSelect();
            }));
    // A single click on the Status column opens the certificate's details instead of selecting.
    connect(grid_, &QTableView::clicked, this, guardedSlot([this](const QModelIndex& index) {
                if (index.isValid() && index.column() == CertificateListModel::Status)
                    showCertificate(index.row());
            }));

    grid_->setFocus();
    updateSelectButton();
    // Listing runs last, so a store that cannot be listed leaves the constructor with everything
    // else already built.
    LoadCertificates();
}

SelectCertificateForm::~SelectCertificateForm() = default;

QString SelectCertificateForm::ButtonSelectText() const
{
    return selectButton_->text();
}

void SelectCertificateForm::setButtonSelectText(const QString& text)
{
    selectButton_->setText(text);
}

void SelectCertificateForm::addButtonSelectClickHandler(SelectHandler handler)
{
    selectHandlers_.push_back(std::move(handler));
}

void SelectCertificateForm::LoadCertificates()
{
    // Both filters are read once, before any certificate is examined.
    const bool hideExpired = hideExpired_->isChecked();
    const bool hideUnsuitable = hideUnsuitable_->isChecked();
    // A certificate stays while its end plus 90 days is later than the start
    // of today (compared the other way round, so that an end in the year
    // 9999 cannot leave the calendar).
    const DateTime shownSince = Clock::today() - std::chrono::days(kExpiredDaysShown);
    std::vector<CertificateInfo> rows;
    // The store is listed afresh on each load, and each certificate is moved into its row.
    for (sidrel::Certificate& certificate : storeLister_()) {
        if (hideExpired && !(certificate.NotAfter().toLocalTime() > shownSince))
            continue;
        // The suitability filter needs the row's Flags, so it runs after the row is built, unlike
        // the date filter.
        CertificateInfo row(std::move(certificate), settingKey_);
        if (hideUnsuitable && !hasFlag(row.Flags(), CertificateFlags::ForSigning))
            continue;
        rows.push_back(std::move(row));
    }

    // By Order under the user's culture; equal keys keep the store's order.
    QCollator collator;
    // Keys are taken once per row, so Order is not called again on every comparison.
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (const CertificateInfo& row : rows)
        keys.push_back(row.Order());
    // Indices are sorted, then the rows are moved in that order. For example, keys [b, a, b] give
    // the order [1, 0, 2], with the two b rows kept in store order.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return collator.compare(keys[a], keys[b]) < 0; });
    std::vector<CertificateInfo> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t index : order)
        sorted.push_back(std::move(rows[index]));
    model_->setRows(std::move(sorted));

    // An empty list leaves nothing selected, so the following update disables Select.
    if (model_->rowCount() > 0)
        grid_->selectionModel()->setCurrentIndex(model_->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    updateSelectButton();
}

std::optional<int> SelectCertificateForm::selectedRow() const
{
    const QModelIndexList rows = grid_->selectionModel()->selectedRows();
    // None, or more than one selected row, counts as no selection.
    if (rows.size() != 1)
        return std::nullopt;
    return rows.front().row();
}

void SelectCertificateForm::updateSelectButton()
{
    const auto row = selectedRow();
    // Enabled only for a selected row whose flags include ForSigning.
    selectButton_->setEnabled(row && hasFlag(model_->row(*row).Flags(), CertificateFlags::ForSigning));
}

void SelectCertificateForm::pressSelect()
{
    const auto row = selectedRow();
    // With no row, the certificate is reset to a null one, so SelectedCertificate never reports
    // the pick of an earlier press.
    selectedCertificate_ = row ? model_->row(*row).Certificate() : sidrel::Certificate();
    bool cancel = false;
    // All handlers share one flag, so a later handler sees an earlier handler's cancel and may
    // also clear it.
    for (const SelectHandler& handler : selectHandlers_)
        handler(cancel);
    if (cancel)
        return;
    if (!selectedCertificate_.isNull()) {
        // The ranking only orders the list: a handler may have signed
        // already, and a store that cannot count the pick must not undo it.
        try {
            CertificateInfo::UpdateRanking(settingKey_, selectedCertificate_);
        } catch (...) {
        }
    }
    // Reached only when no handler left cancel set.
    accept();
}

// The first matching row wins. A match returns true even when Select stays disabled; then the row
// stays selected and the dialog stays open.
bool SelectCertificateForm::AutoSelectCertificate(const std::optional<std::string>& thumbprint)
{
    if (!thumbprint)
        return false;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (!sameThumbprint(model_->row(row).Certificate().Thumbprint(), *thumbprint))
            continue;
        grid_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        updateSelectButton();
        if (selectButton_->isEnabled())
            pressSelect();
        return true;
    }
    return false;
}

void SelectCertificateForm::showCertificate(int row)
{
    // The details dialog runs over this one and returns before the grid takes input again.
    CertificateDetailsDialog details(model_->row(row).Certificate(), this);
    details.run();
}

bool SelectCertificateForm::eventFilter(QObject* watched, QEvent* event)
{
    // Stays false for other watched objects and other keys, which then go on to the base filter.
    bool consumed = false;
    guarded([&] {
        if (watched != grid_ || event->type() != QEvent::KeyPress)
            return;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5) {
            consumed = true;
            LoadCertificates();
            return;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return;
        // Enter in the grid selects when it may, and goes no further.
        consumed = true;
        if (selectButton_->isEnabled())
            pressSelect();
    });
    return consumed || DialogBase::eventFilter(watched, event);
}

void SelectCertificateForm::keyPressEvent(QKeyEvent* event)
{
    guarded([&] {
        // F5 reloads wherever the focus is: the other controls pass it on.
        if (event->key() == Qt::Key_F5) {
            event->accept();
            LoadCertificates();
            return;
        }
        // Esc is swallowed unless cancelOnEscape_ is set; only then does it go on to the base
        // class.
        if (event->key() == Qt::Key_Escape && !cancelOnEscape_) {
            event->accept();
            return;
        }
        DialogBase::keyPressEvent(event);
    });
}

}  // namespace sidrel::ui
