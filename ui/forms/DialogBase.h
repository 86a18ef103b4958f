#pragma once

#include "base/Error.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

class QWindow;

namespace sidrel::ui {

// The base of every dialog of the library; it wears the host program's
// icon (InheritIconAndTitle). Qt must never see a failure
// leave an event handler, so every handler of a dialog runs guarded: a
// failure it raises is kept, the modal loop ends, and run() raises the
// failure after exec() has returned, so that it reaches the signing export
// like a failure of any other step. A step deferred to a later turn of the
// event loop delivers its failure wrapped in InvocationError, which the
// signing router unwraps.
class DialogBase : public QDialog {
    Q_OBJECT

public:
    explicit DialogBase(QWidget* parent = nullptr);
    ~DialogBase() override;

    // Shows the dialog modally and returns its result (QDialog::Accepted or
    // Rejected); raises the first failure that a handler raised while it
    // was shown.
    int run();

    // Releases what the dialog holds beyond its window (a signing core,
    // which removes an unfinished output file). The router calls it once
    // the dialog has closed, on every path; later calls do nothing. A dialog with parts
    // disposes of them in its destructor when nobody did, silently. A
    // failure passes to the caller.
    void Dispose();

    // Keeps the host's window that the dialog is transient for as long as
    // the dialog lives.
    void keepOwnerWindow(std::unique_ptr<QWindow> owner);

protected:
    // Runs `handler` now; a failure it raises ends the dialog.
    template <class Handler>
    void guarded(Handler&& handler) noexcept
    {
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // A slot for connect(): runs `handler`, guarded, with the signal's
    // arguments when it takes them, else with none.
    template <class Handler>
    auto guardedSlot(Handler handler)
    {
        return [this, handler = std::move(handler)](const auto&... arguments) mutable {
            guarded([&] {
                if constexpr (std::is_invocable_v<Handler&, decltype(arguments)...>)
                    handler(arguments...);
                else
                    handler();
            });
        };
    }

    // Runs `step` on a later turn of the event loop (after `delayMs`), on
    // this thread, unless the dialog is gone by then. Its failure ends the
    // dialog wrapped in InvocationError.
    template <class Step>
    void defer(Step step, int delayMs = 0)
    {
        QTimer::singleShot(delayMs, this, [this, step = std::move(step)]() mutable {
            try {
                step();
            } catch (...) {
                fail(std::make_exception_ptr(InvocationError(std::current_exception())));
            }
        });
    }

    // The disposal step of Dispose(); a subclass releases its own parts,
    // then calls its base's step.
    virtual void disposeParts() {}
    bool isDisposed() const noexcept { return disposed_; }
    // Dispose() for a destructor: whoever wanted to hear of a failure
    // called Dispose() first.
    void disposeSilently() noexcept;

    // Keeps the first failure and ends the modal loop with Rejected.
    void fail(std::exception_ptr failure) noexcept;

    // The net under the dialog's own event handlers (keyPressEvent,
    // showEvent, ...): whatever escapes them ends the dialog.
    bool event(QEvent* event) override;

private:
    std::exception_ptr failure_;
    std::unique_ptr<QWindow> ownerWindow_;
    bool disposed_ = false;
};

}  // namespace sidrel::ui
