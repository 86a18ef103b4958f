/*
 * Gives a QTableView the dialogs' grid look and paints its cells. applyGridLook sets a white
 * palette with a light grey selection, single-row selection, no editing, a hidden vertical header
 * and a wrapping horizontal header. GridDelegate centres a pixmap taken from PictureRole, wraps
 * text in the chosen columns with its own QTextLayout, and leaves other cells to Qt. Under every
 * cell it draws a silver bottom line in place of the grid, which is turned off. sizeHint uses the
 * same wrapping routine as paintWrapped, so a row's height matches the lines painted in it.
 */
#include "forms/GridLook.h"

#include "forms/WrappingHeaderView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace sidrel::ui {
namespace {

const QColor kLineColour(192, 192, 192);       // silver
const QColor kSelectionColour(235, 235, 235);  // light grey

// Falls back to the application style when the option carries no widget.
const QStyle& styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? *option.widget->style() : *QApplication::style();
}

// The room the style leaves between a cell's edges and its text.
int textMargin(const QStyleOptionViewItem& option)
{
    // The style's focus-frame margin plus one. paintWrapped and sizeHint both use it, so the width
    // measured and the width painted agree.
    return styleOf(option).pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
}

// Lays `text` out in lines no wider than `width`: between words where it
// can, inside a word that alone is too wide. Returns the height it takes.
qreal layOutWrapped(QTextLayout& layout, qreal width, Qt::Alignment alignment)
{
    // Only the horizontal part of the alignment goes into the text option; the caller places the
    // text vertically from the returned height.
    QTextOption wrapping(alignment & Qt::AlignHorizontal_Mask);
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    qreal height = 0;
    layout.beginLayout();
    // Each line takes the full width and is stacked under the one before; createLine gives an
    // invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

void applyGridLook(QTableView& grid)
{
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    // Active and Inactive both get the light selection, so a selected row looks the same when the
    // grid loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kSelectionColour);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    grid.setPalette(palette);
    grid.setAutoFillBackground(true);
    grid.setFrameShape(QFrame::NoFrame);
    grid.setShowGrid(false);
    grid.verticalHeader()->hide();
    // Row heights follow the cells' size hints, which grow with wrapped text.
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setTabKeyNavigation(false);
    grid.setWordWrap(true);
    grid.setSortingEnabled(false);
    grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view takes ownership of the new header.
    grid.setHorizontalHeader(new WrappingHeaderView(&grid));
}

GridDelegate::GridDelegate(std::set<int> wrappedColumns, QObject* parent)
    : QStyledItemDelegate(parent), wrappedColumns_(std::move(wrappedColumns))
{
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The flag is cleared explicitly in the other columns, because the view may already have set
    // it from the word-wrap setting turned on above.
    if (wrappedColumns_.contains(index.column()))
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    option->state &= ~QStyle::State_HasFocus;  // no focus rectangle in a cell
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant picture = index.data(PictureRole);
    // A cell that has a pixmap under PictureRole paints only its background and selection, then
    // the pixmap, centred at its device-independent size.
    if (picture.canConvert<QPixmap>()) {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        const QPixmap pixmap = picture.value<QPixmap>();
        const QSize size = pixmap.deviceIndependentSize().toSize();
        // For example, a 16x16 pixmap has its target centre at (7,7). In a cell at (0,40) that is
        // 100 by 24, the cell centre is (49,51), so the pixmap is drawn at (42,44).
        const QRect target(QPoint(0, 0), size);
        painter->drawPixmap(target.translated(option.rect.center() - target.center()), pixmap);
    } else if (wrappedColumns_.contains(index.column())) {
        paintWrapped(painter, option, index);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // The line is drawn after the cell in every branch, so no background covers it; save and
    // restore keep the pen from leaking to other cells.
    painter->save();
    painter->setPen(kLineColour);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void GridDelegate::paintWrapped(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle& style = styleOf(item);
    const int margin = textMargin(item);
    // The text rectangle is narrowed by the margin on each side, matching the 2 * margin that
    // sizeHint subtracts from the cell width.
    const QRect bounds = style.subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget)
                             .adjusted(margin, 0, -margin, 0);
    // The style draws the cell without its text: background and selection.
    const QString text = std::exchange(item.text, QString());
    style.drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    // The text taken out of the item above is laid out and drawn here instead.
    QTextLayout layout(text, item.font);
    const qreal height = layOutWrapped(layout, bounds.width(), item.displayAlignment);
    qreal top = bounds.top();
    // Vertical alignment is applied by hand. For example, with bounds 40 high and text 30 high,
    // centred text starts 5 below the top, and bottom-aligned text ends flush with
    // bounds.bottom().
    if (item.displayAlignment & Qt::AlignVCenter)
        top += (bounds.height() - height) / 2;
    else if (item.displayAlignment & Qt::AlignBottom)
        top = bounds.bottom() + 1 - height;
    // Disabled comes first, then Active or Inactive depending on whether the window is active.
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Active
                                                                              : QPalette::Inactive;
    painter->save();
    // Text taller than the cell is clipped to the cell instead of spilling over the rows below.
    painter->setClipRect(option.rect);
    painter->setPen(item.palette.color(
        group, item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(bounds.left(), top));
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant picture = index.data(PictureRole);
    if (picture.canConvert<QPixmap>()) {
        const QSize size = picture.value<QPixmap>().deviceIndependentSize().toSize();
        // A picture row is as tall as the pixmap plus kPictureMargin above and below, and as wide
        // as the pixmap.
        return {size.width(), size.height() + 2 * kPictureMargin};
    }
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // The view asks for a row's height with the cell's width in the option.
    const int width = option.rect.width() - 2 * textMargin(option);
    // When the option gives no usable width after the margins, the base hint stands. Otherwise a
    // 200-pixel cell with a margin of 2 wraps at 196 pixels, and the height only grows to fit the
    // wrapped text.
    if (wrappedColumns_.contains(index.column()) && width > 0) {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        QTextLayout layout(item.text, item.font);
        // Rounding up keeps a fractional layout height from cutting off the last line.
        hint.setHeight(std::max(hint.height(),
                                static_cast<int>(std::ceil(layOutWrapped(layout, width, item.displayAlignment)))));
    }
    return hint;
}

}  // namespace sidrel::ui
