/*
 * Refuses a host GUI application that was made without Qt's global shared OpenGL context.
 */
#include "browser/SharedOpenGLContexts.h"

#include "signing/SignerException.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>

namespace sidrel::ui {

void requireSharedOpenGLContexts()
{
    // No application, or one without a GUI, passes, as does one whose global share context exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
        return;
    throw SignerException(
        "Program nadrzędny utworzył własną aplikację Qt bez atrybutu Qt::AA_ShareOpenGLContexts, więc przeglądarka "
        "Profilu Zaufanego nie może w nim działać.\n"
        "Program musi ustawić ten atrybut (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts)) przed "
        "utworzeniem QApplication.");
}

}  // namespace sidrel::ui
