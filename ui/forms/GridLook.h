#pragma once

#include <QStyledItemDelegate>

#include <set>

class QTableView;

namespace sidrel::ui {

// The look the grids of the dialogs share: white, no outer frame, silver
// horizontal lines between rows only, no row headers, whole-row selection
// of one row in light grey with black text, read-only, header texts centred
// and wrapped, rows as high as their content, Tab leaving the grid.
void applyGridLook(QTableView& grid);

// Paints the cells of such a grid: a picture (the model's PictureRole)
// centred in its cell with 8 pixels above and below, text wrapped only in
// the chosen columns, and the silver line under every row. Wrapped text
// breaks between words where it can and inside a word that alone is wider
// than its cell, so that a long name shows whole over several lines.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The role under which a model hands a cell's picture (a QPixmap).
    static constexpr int PictureRole = Qt::UserRole + 1;
    static constexpr int kPictureMargin = 8;

    GridDelegate(std::set<int> wrappedColumns, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void paintWrapped(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    std::set<int> wrappedColumns_;
};

}  // namespace sidrel::ui
