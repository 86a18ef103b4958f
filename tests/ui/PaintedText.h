#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QWidget;

namespace sidrel::test {

// One run of text as a widget paints it: the characters and the box they
// take, in the coordinates of the widget that was rendered.
struct PaintedText {
    QString text;
    QRectF box;
    QFont font;
};

// Renders `widget` with its children, as it would appear on the screen,
// and returns every run of text it paints, in painting order. A wrapped
// text gives one run per line at least; an elided one ends in "…".
std::vector<PaintedText> paintedTexts(QWidget& widget);

// The runs whose box is centred inside `area`: those painted for it, even
// when they overflow it.
std::vector<PaintedText> textsCentredIn(const std::vector<PaintedText>& texts, const QRectF& area);

}  // namespace sidrel::test
