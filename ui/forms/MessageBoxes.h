#pragma once

#include <QString>

class QWidget;

namespace sidrel::ui {

// A failure or refusal that leaves a dialog open: a message box titled
// "Uwaga!" with the warning icon and an OK button, modal over `owner`.
void showWarning(QWidget& owner, const QString& text);

// A question before going on: a message box titled "Pytanie" with the
// question icon and the buttons "Tak" and "Nie", modal over `owner`; true
// for "Tak".
bool askQuestion(QWidget& owner, const QString& question);

}  // namespace sidrel::ui
