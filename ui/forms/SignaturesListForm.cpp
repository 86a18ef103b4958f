/*
 * Shows the signatures of a document in a read-only grid with a single Close button. The rows come
 * either from signatureRows over a SignaturesInfo or directly from the caller. The window width is
 * derived from the columns' minimum length so that the grid does not scroll sideways. showOver
 * runs the list modally over an owner, and showCount labels a button with the signature count.
 */
#include "forms/SignaturesListForm.h"

#include "forms/AnchoredPanel.h"
#include "forms/DesignFont.h"
#include "forms/GridLook.h"
#include "forms/WeightedColumns.h"
#include "models/SignaturesListModel.h"
#include "reading/SignaturesInfo.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace sidrel::ui {
namespace {

constexpr int kDesignWidth = 684;
constexpr int kDesignHeight = 311;
// The smallest window of 700 x 350 less the frame of a Windows dialog.
constexpr int kMinimumWidth = 684;
constexpr int kMinimumHeight = 311;
constexpr int kPanelHeight = 50;

}  // namespace

// Turns the signatures into rows and delegates to the constructor that takes rows.
SignaturesListForm::SignaturesListForm(const SignaturesInfo& signatures, QWidget* parent)
    : SignaturesListForm(signatureRows(signatures), parent)
{
}

SignaturesListForm::SignaturesListForm(std::vector<SignatureRow> signatures, QWidget* parent)
    : DialogBase(parent),
      model_(new SignaturesListModel(std::move(signatures), this)),
      grid_(new QTableView(this)),
      closeButton_(new QPushButton(QStringLiteral("Zamknij"), this))
{
    setWindowTitle(QStringLiteral("Lista istniejących podpisów"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(designFont());

    grid_->setModel(model_);
    applyGridLook(*grid_);
    grid_->setFont(designFont(9));
    // An empty set: no column wraps its text.
    grid_->setItemDelegate(new GridDelegate({}, grid_));
    // Clicking a column caption does nothing.
    grid_->horizontalHeader()->setSectionsClickable(false);
    // The columns object is kept here only to read its minimum length below.
    const auto* columns = new WeightedColumns(*grid_, {
                                                          WeightedColumns::Rule::fillShowingWholeCells(40, 200),
                                                          WeightedColumns::Rule::fillShowingWholeCells(10, 80),
                                                          WeightedColumns::Rule::fillShowingWholeCells(20, 150),
                                                          WeightedColumns::Rule::fillShowingWholeCells(20, 150),
                                                          WeightedColumns::Rule::fillShowingWholeCells(10, 120),
                                                      });
    // Wide enough for every caption and cell in the fonts at hand, beside a
    // vertical scroll bar too, so that the list never scrolls sideways;
    // no wider than the screen.
    int width = columns->minimumLength() + grid_->verticalScrollBar()->sizeHint().width();
    // The widget may not have a screen yet; then the width is not capped.
    if (const QScreen* shown = screen())
        width = std::min(width, shown->availableGeometry().width());
    // For example, columns needing 700 pixels plus a 17-pixel scroll bar give a window 717 wide.
    // With 600 plus 17 the design width of 684 wins. The minimum size follows the same rule.
    resize(std::max(kDesignWidth, width), kDesignHeight);
    setMinimumSize(std::max(kMinimumWidth, width), kMinimumHeight);

    auto* panel = new AnchoredPanel(kDesignWidth, kPanelHeight, this);
    // The button sits 12 pixels from the right edge of the design width, at x = 684 - 12 - 70 =
    // 602.
    panel->place(*closeButton_, QRect(kDesignWidth - 12 - 70, 13, 70, 25), AnchoredPanel::Anchor::Right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    layout->addWidget(panel);

    // Close ends the dialog with Rejected; the list has no result to report.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

SignaturesListForm::~SignaturesListForm() = default;

void SignaturesListForm::showOver(const SignaturesInfo& signatures, QWidget& owner)
{
    SignaturesListForm list(signatures, &owner);
    // Dispose is called after run returns and before the local dialog is destroyed.
    list.run();
    list.Dispose();
}

void SignaturesListForm::showCount(QPushButton& button, const SignaturesInfo& signatures)
{
    const std::size_t count = signatures.Count();
    // The count is appended to the button's current text. For example, "Podpisy" with two
    // signatures becomes "Podpisy (2)".
    button.setText(QStringLiteral("%1 (%2)").arg(button.text()).arg(count));
    // With no signatures the button is disabled, so an empty list never opens.
    button.setEnabled(count > 0);
}

}  // namespace sidrel::ui
