#pragma once

#include <QObject>

namespace sidrel::ui {

// Keeps the browser's history keys from working: while Alt is held, every
// event of the Left or Right arrow key is swallowed, the shortcut check
// that comes before a key press included, so neither the browser, nor the
// page, nor a shortcut of the window acts on it. Whether Alt is held
// follows the Alt key's own events that the watched widgets receive. All
// other keys pass. Install it on every widget that receives the browser's
// key events.
class AltArrowKeyFilter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool altKeyPressed() const noexcept { return altKeyPressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool altKeyPressed_ = false;
};

}  // namespace sidrel::ui
