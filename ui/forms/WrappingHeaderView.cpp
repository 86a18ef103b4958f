/*
 * A header that centres and word-wraps its captions. It reports a section height tall enough for
 * the caption wrapped at the section's current width, and each resize re-measures that height.
 */
#include "forms/WrappingHeaderView.h"

#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace sidrel::ui {

WrappingHeaderView::WrappingHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::Alignment(QFlag(Qt::AlignCenter | Qt::TextWordWrap)));
    setHighlightSections(false);
    // A column's new width may change the lines its caption needs.
    connect(this, &QHeaderView::sectionResized, this, [this](int logicalIndex) {
        // Reporting the caption as changed makes the header ask sectionSizeFromContents again.
        headerDataChanged(Qt::Horizontal, logicalIndex, logicalIndex);
    });
}

QSize WrappingHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (!model())
        return size;
    const QString caption = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // Keeps the measuring width positive when a section is narrower than its two margins.
    const int width = std::max(1, sectionSize(logicalIndex) - 2 * margin);
    const QRect wrapped =
        fontMetrics().boundingRect(QRect(0, 0, width, 10'000), Qt::AlignCenter | Qt::TextWordWrap, caption);
    size.setHeight(std::max(size.height(), wrapped.height() + 2 * margin));
    return size;
}

}  // namespace sidrel::ui
