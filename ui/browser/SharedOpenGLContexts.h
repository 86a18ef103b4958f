#pragma once

namespace sidrel::ui {

// Qt WebEngine draws through the application's global shared OpenGL
// context. Qt makes it with the application when Qt::AA_ShareOpenGLContexts
// is set before, and Qt WebEngine asks for it when its library is loaded
// before the application exists; a host that made its application first
// and without the attribute has none, and Qt WebEngine 6.4 then crashes
// while it starts.
//
// Throws SignerException, with what the host must do, when the process
// runs a Qt GUI application without that context. Passes without a GUI
// application: the library makes its own with the attribute, and a
// windowless one is refused by the dialog itself.
void requireSharedOpenGLContexts();

}  // namespace sidrel::ui
