#include "forms/DialogBase.h"

#include "forms/FormExtension.h"
#include "startup/GuiApplication.h"

#include <QWindow>

#include <utility>

namespace sidrel::ui {
namespace {

// The application, and with it a display, is needed from a dialog's first
// widget on and no sooner: what a dialog does before its widget part (its
// signing core checking the input) reports its own failures first.
QWidget* afterEnsuringApplication(QWidget* parent)
{
    ensureApplication();
    return parent;
}

}  // namespace

DialogBase::DialogBase(QWidget* parent) : QDialog(afterEnsuringApplication(parent))
{
    InheritIconAndTitle(*this);
}

DialogBase::~DialogBase() = default;

void DialogBase::Dispose()
{
    if (std::exchange(disposed_, true))
        return;
    disposeParts();
}

void DialogBase::disposeSilently() noexcept
{
    try {
        Dispose();
    } catch (...) {
    }
}

void DialogBase::keepOwnerWindow(std::unique_ptr<QWindow> owner)
{
    ownerWindow_ = std::move(owner);
}

int DialogBase::run()
{
    // A failure raised before the dialog was shown (in a deferred step
    // that already ran) ends it before it opens.
    if (!failure_)
        exec();
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
    return result();
}

void DialogBase::fail(std::exception_ptr failure) noexcept
{
    if (!failure_)
        failure_ = std::move(failure);
    try {
        done(QDialog::Rejected);
    } catch (...) {
        // Closing raised again: the first failure is what the caller gets.
    }
}

bool DialogBase::event(QEvent* event)
{
    try {
        return QDialog::event(event);
    } catch (...) {
        fail(std::current_exception());
        return true;
    }
}

}  // namespace sidrel::ui
