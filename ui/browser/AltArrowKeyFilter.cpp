#include "browser/AltArrowKeyFilter.h"

#include <QKeyEvent>

namespace sidrel::ui {

bool AltArrowKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Alt) {
        altKeyPressed_ = type != QEvent::KeyRelease;
        return false;
    }
    if (altKeyPressed_ && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        // An accepted override keeps the window's shortcuts from the key,
        // and the key press that follows is swallowed here as well.
        event->accept();
        return true;
    }
    return false;
}

}  // namespace sidrel::ui
