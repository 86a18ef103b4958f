#pragma once

#include <QFont>

namespace sidrel::ui {

// The dialogs' font: Segoe UI where it is installed, else the system's
// sans-serif font, at the dialogs' design size of 8.25 points (9 for grid
// rows, 12 for the certificate grid's names).
QFont designFont(qreal pointSize = 8.25);

}  // namespace sidrel::ui
