#pragma once

#include <QIcon>

#include <filesystem>

class QWidget;

namespace sidrel::ui {

// Gives a dialog the host program's icon; the title stays as it is. When
// the host has no icon, the dialog keeps its own.
void InheritIconAndTitle(QWidget& form);

// The icon of the program `executable`: the icon theme's icon named after
// the file, else an icon file of the same base name beside it (.png, .svg,
// .ico, in this order, when Qt can read it); a null icon when neither.
QIcon hostIcon(const std::filesystem::path& executable);

}  // namespace sidrel::ui
