#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace sidrel::ui {

// A failure or refusal that leaves a dialog open: a message box titled
// "Uwaga!" with the warning icon and an OK button, modal over `owner`.
// Texts are shown as they are, never as markup, in every box here.
void showWarning(QWidget& owner, const QString& text);

// A question that asks for a line of text: a box titled "Pytanie" with an
// edit field holding `text` and the buttons "OK" and "Anuluj", modal over
// `owner`; the text given, or none when the user cancelled.
std::optional<QString> askText(QWidget& owner, const QString& question, const QString& text);

// A question before going on: a message box titled "Pytanie" with the
// question icon and the buttons "Tak" and "Nie", modal over `owner`; true
// for "Tak".
bool askQuestion(QWidget& owner, const QString& question);

}  // namespace sidrel::ui
