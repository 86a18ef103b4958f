#pragma once

#include "crypto/PinPrompt.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace sidrel::ui {

// Asks the user for the PIN of a smart card or the passphrase of a key
// file: a small modal dialog with a masked field, OK and Cancel. What is
// typed stays in one buffer of the field, wiped when the dialog ends,
// however it ends.
class PinPromptDialog : public QDialog {
    Q_OBJECT

public:
    PinPromptDialog(const PinRequest& request, QWidget* parent = nullptr);
    ~PinPromptDialog() override;

    // Shows the dialog over `parent` and returns what the user typed; no
    // value when the user cancelled.
    static std::optional<SecretText> ask(const PinRequest& request, QWidget* parent);

    QLineEdit& secretField() const noexcept { return *secret_; }

    // While it lives, key providers that need a PIN ask the user through
    // this dialog, shown over the active modal window (the signing dialog).
    class Registration {
    public:
        Registration();

    private:
        PinPrompt::Registration registration_;
    };

private:
    // What the field holds, in UTF-8, written straight into the answer.
    SecretText typed() const;

    QLineEdit* secret_;
};

}  // namespace sidrel::ui
