/*
 * Stores its text and paints it itself, eliding at the right to fit the contents rectangle. The
 * size hint asks for the full text's width, but the minimum width is zero, so a layout may squeeze
 * the label.
 */
#include "forms/ElidedLabel.h"

#include <QPainter>

namespace sidrel::ui {

ElidedLabel::ElidedLabel(QWidget* parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text)
{
    // Unchanged text skips the relayout and the repaint.
    if (text == text_)
        return;
    text_ = text;
    // The size hint depends on the text, so the layout is told of the change before the repaint.
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text_) + 2 * frameWidth(), fontMetrics().height() + 2 * frameWidth()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height() + 2 * frameWidth()};
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text_, Qt::ElideRight, area.width()));
}

}  // namespace sidrel::ui
