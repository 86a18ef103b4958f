#include "forms/PinPromptDialog.h"

#include "forms/DesignFont.h"
#include "forms/FormExtension.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sidrel::ui {
namespace {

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
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(designFont());
    InheritIconAndTitle(*this);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt(request), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (request.retry) {
        auto* retry = new QLabel(passphrase ? QStringLiteral("Poprzednio podane hasło zostało odrzucone.")
                                            : QStringLiteral("Poprzednio podany PIN został odrzucony."),
                                 this);
        retry->setStyleSheet(QStringLiteral("color: #b00020;"));
        layout->addWidget(retry);
    }
    secret_->setEchoMode(QLineEdit::Password);
    secret_->setObjectName(QStringLiteral("secret"));
    layout->addWidget(secret_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    secret_->setFocus();
}

std::optional<std::string> PinPromptDialog::ask(const PinRequest& request, QWidget* parent)
{
    PinPromptDialog dialog(request, parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QString secret = dialog.secret_->text();
    dialog.secret_->clear();
    if (!accepted)
        return std::nullopt;
    std::string answer = secret.toStdString();
    secret.fill(QChar(u'\0'));
    return answer;
}

PinPromptDialog::Registration::Registration()
    : registration_([](const PinRequest& request) { return ask(request, QApplication::activeModalWidget()); })
{
}

}  // namespace sidrel::ui
