#include "forms/GridLook.h"

#include "forms/WrappingHeaderView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

namespace sidrel::ui {
namespace {

const QColor kLineColour(192, 192, 192);       // silver
const QColor kSelectionColour(235, 235, 235);  // light grey

}  // namespace

void applyGridLook(QTableView& grid)
{
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kSelectionColour);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    grid.setPalette(palette);
    grid.setAutoFillBackground(true);
    grid.setFrameShape(QFrame::NoFrame);
    grid.setShowGrid(false);
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setTabKeyNavigation(false);
    grid.setWordWrap(true);
    grid.setSortingEnabled(false);
    grid.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid.setHorizontalHeader(new WrappingHeaderView(&grid));
}

GridDelegate::GridDelegate(std::set<int> wrappedColumns, QObject* parent)
    : QStyledItemDelegate(parent), wrappedColumns_(std::move(wrappedColumns))
{
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (wrappedColumns_.contains(index.column()))
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    option->state &= ~QStyle::State_HasFocus;  // no focus rectangle in a cell
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant picture = index.data(PictureRole);
    if (picture.canConvert<QPixmap>()) {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
        const QPixmap pixmap = picture.value<QPixmap>();
        const QSize size = pixmap.deviceIndependentSize().toSize();
        const QRect target(QPoint(0, 0), size);
        painter->drawPixmap(target.translated(option.rect.center() - target.center()), pixmap);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    painter->save();
    painter->setPen(kLineColour);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant picture = index.data(PictureRole);
    if (picture.canConvert<QPixmap>()) {
        const QSize size = picture.value<QPixmap>().deviceIndependentSize().toSize();
        return {size.width(), size.height() + 2 * kPictureMargin};
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

}  // namespace sidrel::ui
