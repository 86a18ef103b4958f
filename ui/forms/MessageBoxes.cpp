#include "forms/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace sidrel::ui {

void showWarning(QWidget& owner, const QString& text)
{
    QMessageBox warning(QMessageBox::Warning, QStringLiteral("Uwaga!"), text, QMessageBox::Ok, &owner);
    warning.exec();
}

bool askQuestion(QWidget& owner, const QString& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pytanie"), question, QMessageBox::Yes | QMessageBox::No,
                    &owner);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    return box.exec() == QMessageBox::Yes;
}

}  // namespace sidrel::ui
