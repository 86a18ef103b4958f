/*
 * Builds the modal boxes the forms use for warnings, yes/no questions and text questions. Each box
 * is a local object run with exec() over its owner, so it is gone when the call returns. Every box
 * uses plain text format, so texts with markup characters show as typed.
 */
#include "forms/MessageBoxes.h"

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace sidrel::ui {

void showWarning(QWidget& owner, const QString& text)
{
    QMessageBox warning(QMessageBox::Warning, QStringLiteral("Uwaga!"), text, QMessageBox::Ok, &owner);
    warning.setTextFormat(Qt::PlainText);
    warning.exec();
}

bool askQuestion(QWidget& owner, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pytanie"), question, QMessageBox::Yes | QMessageBox::No,
                    &owner);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    // Anything but Yes gives false, including closing the box from its title bar.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> askText(QWidget& owner, const QString& question, const QString& text)
{
    QInputDialog box(&owner);
    box.setWindowTitle(QStringLiteral("Pytanie"));
    box.setLabelText(question);
    // The question label is reached through the dialog's child labels and set to plain text after
    // setLabelText has filled it.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    box.setTextValue(text);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Anuluj"));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

}  // namespace sidrel::ui
