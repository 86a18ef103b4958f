#pragma once

#include "crypto/Certificate.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPki.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Failure messages show Qt's texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace sidrel::ui {
class DialogBase;
}  // namespace sidrel::ui

namespace sidrel::test {

// The QApplication of the tests: the library's own, as a host without Qt
// gets it.
QApplication& application();

// Runs `script` once a visible top-level widget of type T is showing
// (polled on the event loop, so that it runs inside a modal dialog's exec).
// Gives up after `timeout`, closing every dialog, so that a test never
// hangs; that counts as a failure.
template <class T>
void whenShown(std::function<void(T&)> script, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto* timer = new QTimer(qApp);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QObject::connect(timer, &QTimer::timeout, [timer, script = std::move(script), deadline, timeout] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible()) {
                timer->stop();
                timer->deleteLater();
                // A failure must not cross Qt's event loop: it would leave
                // the dialog's modal loop broken behind it.
                try {
                    script(*found);
                } catch (const std::exception& failure) {
                    ADD_FAILURE() << "the script failed: " << failure.what();
                    if (auto* dialog = dynamic_cast<QDialog*>(found))
                        dialog->reject();
                    return;
                }
                // A script that leaves its dialog open must not hang the test.
                QTimer::singleShot(timeout, found, [found] {
                    if (!found->isVisible())
                        return;
                    ADD_FAILURE() << "the dialog stayed open";
                    if (auto* dialog = dynamic_cast<QDialog*>(found))
                        dialog->reject();
                });
                return;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no dialog of the expected type was shown";
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(widget))
                    dialog->reject();
        }
    });
    timer->start(5);
}

// Fails the test when a visible top-level widget of type T shows while
// this lives (polled on the event loop, so inside a modal dialog's exec
// too), and rejects it so that nothing hangs. Scoped, so that it never
// watches the next test.
template <class T>
class NothingShown {
public:
    explicit NothingShown(const char* what)
    {
        QObject::connect(&timer_, &QTimer::timeout, [what] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible()) {
                    ADD_FAILURE() << what << " was shown: " << found->windowTitle().toStdString() << " "
                                  << found->property("text").toString().toStdString();
                    if (auto* dialog = dynamic_cast<QDialog*>(found))
                        dialog->reject();
                }
            }
        });
        timer_.start(5);
    }
    NothingShown(const NothingShown&) = delete;
    NothingShown& operator=(const NothingShown&) = delete;

private:
    QTimer timer_;
};

// Makes `locale` the culture the dialogs show while it lives.
class ScopedDefaultLocale {
public:
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(previous_); }
    ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
    ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
    QLocale previous_;
};

// Clicks `button` with the mouse.
void click(QAbstractButton* button);

// Makes the shown `window` the active one, as a user's click on it does,
// so that its keyboard focus is real (Tab moves it, leaving a control is
// seen by the control).
void activate(QWidget& window);

// Types `text` into `control` as keystrokes, replacing what it held, as a
// user does who went to it first; letters beyond ASCII go as the text of
// their key events.
void typeInto(QWidget& control, const QString& text);

// A message box as the test saw it.
struct MessageBoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};
// Answers the next message box with `answer`, noting in `seen` what it showed.
void answerMessageBox(QMessageBox::StandardButton answer, MessageBoxSeen* seen = nullptr);
// Answers the next message boxes one after the other.
struct MessageBoxAnswer {
    QMessageBox::StandardButton answer;
    MessageBoxSeen* seen = nullptr;
};
void answerMessageBoxes(std::vector<MessageBoxAnswer> answers);

// Clicks a signing dialog's "Istniejące podpisy" button and reads the list
// that opens, modal over `dialog`, then closes it: the cell texts, row by
// row.
std::vector<QStringList> listedSignatures(QWidget& dialog, QAbstractButton& button);

// A dialog whose signing has not completed shows nothing under its `output`
// name; disposing of it leaves nothing of the document in the folder, and a
// second disposal leaves a new file of that name alone.
void expectDisposalLeavesNoOutput(ui::DialogBase& dialog, const std::filesystem::path& output);

// The last-error text through the exports ("" when the slot is empty).
std::string lastErrorText();

// One of the two signing exports, as a row of a table of cases that hold
// for both: `sign` gives the export's result and puts the signed document,
// if one came out, in its argument.
struct SigningExport {
    const char* name;
    std::function<std::int32_t(std::string& signedDocument)> sign;
};
// PodpiszPlik of `inputFile` into `outputFile`, and PodpiszBufor of
// `document` (the same document) under `attachmentName`, both with the
// content type detected.
std::vector<SigningExport> bothSigningExports(std::int32_t signType, const std::filesystem::path& inputFile,
                                              const std::filesystem::path& outputFile, const std::string& document,
                                              const std::string& attachmentName);

// A certificate of the tests' CA, as the store would list it.
sidrel::Certificate issueCertificate(const CertificateRequest& request, bool withPrivateKey = true);

// A signing certificate of `commonName` valid between the two instants.
CertificateRequest signingRequest(const std::string& commonName, std::chrono::system_clock::time_point notBefore,
                                  std::chrono::system_clock::time_point notAfter);

}  // namespace sidrel::test
