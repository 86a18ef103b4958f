/*
 * Shows a modal prompt for a smart card PIN or a key passphrase and hands back what was typed as a
 * SecretText. The constructor gives the masked field a reserved buffer of kMaxLength characters.
 * typed() encodes the field's text straight into the answer's buffer, and the destructor wipes the
 * field's buffer in place. Registration routes PinPrompt requests to ask(), shown over whichever
 * modal widget is active at that moment.
 */
#include "forms/PinPromptDialog.h"

#include "forms/DesignFont.h"
#include "forms/FormExtension.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QVBoxLayout>

#include <openssl/crypto.h>

#include <algorithm>

namespace sidrel::ui {
namespace {

// As many characters as the answer holds in UTF-8 at three bytes each.
constexpr qsizetype kMaxLength = (SecretText::kCapacity - 1) / 3;

// Picks the wording by the request's kind and by whether a target is named. An empty target gives
// the generic sentence without the quoted name.
QString prompt(const PinRequest& request)
{
    const QString target = QString::fromStdString(request.target);
    if (request.kind == PinRequest::Kind::Passphrase)
        return target.isEmpty() ? QStringLiteral("Klucz prywatny certyfikatu jest chroniony hasłem. Podaj hasło:")
                                : QStringLiteral("Klucz prywatny z pliku „%1” jest chroniony hasłem. Podaj hasło:")
                                      .arg(target);
    return target.isEmpty() ? QStringLiteral("Podaj PIN karty kryptograficznej:")
                            : QStringLiteral("Podaj PIN karty kryptograficznej „%1”:").arg(target);
}

}  // namespace

PinPromptDialog::PinPromptDialog(const PinRequest& request, QWidget* parent)
    : QDialog(parent), secret_(new QLineEdit(this))
{
    const bool passphrase = request.kind == PinRequest::Kind::Passphrase;
    setWindowTitle(passphrase ? QStringLiteral("Podaj hasło") : QStringLiteral("Podaj PIN"));
    // Only a title and a close button: no minimize, maximize or context-help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(designFont());
    InheritIconAndTitle(*this);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt(request), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    // The red note appears only when the previous answer was rejected, worded for a passphrase or
    // a PIN to match the prompt.
    if (request.retry) {
        auto* retry = new QLabel(passphrase ? QStringLiteral("Poprzednio podane hasło zostało odrzucone.")
                                            : QStringLiteral("Poprzednio podany PIN został odrzucony."),
                                 this);
        retry->setStyleSheet(QStringLiteral("color: #b00020;"));
        layout->addWidget(retry);
    }
    secret_->setEchoMode(QLineEdit::Password);
    secret_->setObjectName(QStringLiteral("secret"));
    // The field takes this buffer for its text, so that typing never moves
    // the text to a larger one and leaves the old one unwiped.
    secret_->setMaxLength(static_cast<int>(kMaxLength));
    QString room;
    room.reserve(kMaxLength);
    secret_->setText(room);
    layout->addWidget(secret_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    // Focus starts in the field so that typing goes there at once.
    secret_->setFocus();
}

PinPromptDialog::~PinPromptDialog()
{
    // Wiped in place, whoever else still shares the buffer; the field lets
    // go of it, and of its undo history, first.
    QString typed = secret_->text();
    secret_->setText(QString());
    // Static data, as held by an empty string, is not mutable and is left alone. Each UTF-16 unit
    // is two bytes, so size times sizeof(char16_t) covers the whole text.
    if (typed.data_ptr().isMutable())
        OPENSSL_cleanse(typed.data_ptr().data(), static_cast<std::size_t>(typed.size()) * sizeof(char16_t));
}

SecretText PinPromptDialog::typed() const
{
    const QString text = secret_->text();
    SecretText answer;
    QStringEncoder toUtf8(QStringConverter::Utf8);
    // At most kMaxLength characters are encoded, so the output fits the answer's buffer.
    // appendToBuffer returns the end of what it wrote, and that end gives the answer's size.
    const char* end = toUtf8.appendToBuffer(answer.buffer(), QStringView(text).first(std::min(text.size(), kMaxLength)));
    answer.setSize(static_cast<std::size_t>(end - answer.buffer()));
    return answer;
}

std::optional<SecretText> PinPromptDialog::ask(const PinRequest& request, QWidget* parent)
{
    // The dialog lives on the stack, so its destructor wipes the field whether exec ends in
    // accept, in reject or by an exception.
    PinPromptDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The answer is read while the dialog still exists, before its destructor clears the field.
    return dialog.typed();
}

// The active modal widget is looked up at each request, not at registration; with none active, the
// prompt has no parent.
PinPromptDialog::Registration::Registration()
    : registration_([](const PinRequest& request) { return ask(request, QApplication::activeModalWidget()); })
{
}

}  // namespace sidrel::ui
