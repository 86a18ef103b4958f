#pragma once

class QApplication;

namespace sidrel::ui {

// The QApplication the dialogs run in. A host that runs its own
// QApplication keeps it, and the dialogs must be shown on its thread. A
// host without one gets one made now on the calling thread (with OpenGL
// contexts shared, as the embedded browser needs), which lives until the
// process ends.
//
// Throws InvalidOperationError when the host's Qt application has no
// widgets, when the call comes from another thread than the application's,
// and, before Qt would abort the process, when there is no display to
// show a window on.
QApplication& ensureApplication();

}  // namespace sidrel::ui
