/*
 * Turns Esc in any widget of one dialog into reject(). The constructor installs the filter on the
 * application and the destructor removes it, so the filter sees every widget's events while it
 * lives.
 */
#include "forms/WindowEscapeFilter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

namespace sidrel::ui {

WindowEscapeFilter::WindowEscapeFilter(QDialog& window) : window_(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

WindowEscapeFilter::~WindowEscapeFilter()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool WindowEscapeFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Events of other windows, such as a box opened over the dialog, pass through unchanged.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType() ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) ||
        static_cast<QWidget*>(watched)->window() != &window_)
        return false;
    // An accepted override keeps shortcuts from the key, whose press then
    // comes here as well.
    event->accept();
    // Only the press rejects; the override is just consumed.
    if (type == QEvent::KeyPress)
        window_.reject();
    return true;
}

}  // namespace sidrel::ui
