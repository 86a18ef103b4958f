#pragma once

#include <QObject>

class QDialog;

namespace sidrel::ui {

// While it lives, Esc rejects `window` wherever the focus is in it, as the
// close box does; also in an embedded browser's page, which would keep the
// key to itself. A window opened over it (a box) keeps its own Esc. It
// watches the application's events from its construction to its
// destruction.
class WindowEscapeFilter : public QObject {
    Q_OBJECT

public:
    explicit WindowEscapeFilter(QDialog& window);
    ~WindowEscapeFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog& window_;
};

}  // namespace sidrel::ui
