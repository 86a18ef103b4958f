/*
 * Emits clicked() only when the left button is released inside the label, so a press dragged out
 * before release is not counted.
 */
#include "forms/ClickableLabel.h"

#include <QMouseEvent>

namespace sidrel::ui {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace sidrel::ui
