#pragma once

#include <QHeaderView>

namespace sidrel::ui {

// A horizontal grid header whose captions wrap within their columns, and
// which grows as high as its most wrapped caption.
class WrappingHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit WrappingHeaderView(QWidget* parent);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace sidrel::ui
