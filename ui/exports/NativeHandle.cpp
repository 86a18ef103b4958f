/*
 * Turns the host's X11 window id into a foreign QWindow, makes the dialog transient for it, and
 * hands that wrapper to the dialog to own.
 */
#include "exports/NativeHandle.h"

#include "forms/DialogBase.h"

#include <QGuiApplication>
#include <QWindow>

#include <memory>

namespace sidrel::ui {

void NativeHandle::applyTo(DialogBase& dialog) const
{
    dialog.setWindowModality(Qt::ApplicationModal);
    if (Handle == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    std::unique_ptr<QWindow> owner(QWindow::fromWinId(static_cast<WId>(Handle)));
    if (!owner)
        return;
    dialog.winId();  // makes the dialog's native window
    // The dialog keeps the wrapper instead of letting it die with `owner` here, because the
    // transient link needs it for as long as the dialog lives.
    dialog.windowHandle()->setTransientParent(owner.get());
    dialog.keepOwnerWindow(std::move(owner));
}

}  // namespace sidrel::ui
