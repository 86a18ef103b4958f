/*
 * Asks for the family by name with a sans-serif hint, so Qt can substitute a font when the family
 * is absent.
 */
#include "forms/DesignFont.h"

namespace sidrel::ui {

QFont designFont(qreal pointSize)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace sidrel::ui
