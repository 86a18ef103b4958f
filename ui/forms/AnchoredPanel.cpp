/*
 * Keeps a list of placed children with their design rectangles and lays each one out again on
 * every resize. Right-anchored children are shifted by the difference between the current width
 * and the design width.
 */
#include "forms/AnchoredPanel.h"

#include <QResizeEvent>

namespace sidrel::ui {

AnchoredPanel::AnchoredPanel(int designWidth, int height, QWidget* parent)
    : QWidget(parent), designWidth_(designWidth)
{
    setFixedHeight(height);
}

void AnchoredPanel::place(QWidget& child, const QRect& designRect, Anchor anchor)
{
    child.setParent(this);
    placements_.push_back({&child, designRect, anchor});
    layoutChild(child, designRect, anchor);
}

void AnchoredPanel::layoutChild(QWidget& child, const QRect& designRect, Anchor anchor)
{
    // For example, with design width 400 and a panel 520 wide, a right-anchored child designed at
    // x 300 is moved to x 420.
    const int shift = anchor == Anchor::Right ? width() - designWidth_ : 0;
    child.setGeometry(designRect.translated(shift, 0));
}

void AnchoredPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A deleted child leaves a null QPointer, which is skipped; its entry stays in the list.
    for (const Placement& placement : placements_)
        if (placement.child)
            layoutChild(*placement.child, placement.designRect, placement.anchor);
}

}  // namespace sidrel::ui
