#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

namespace sidrel::ui {

// A panel whose children keep their designed places: each child is given
// its rectangle on a panel of the design width and stays at the same
// distance from the left or from the right edge when the panel's width
// changes.
class AnchoredPanel : public QWidget {
    Q_OBJECT

public:
    enum class Anchor { Left, Right };

    AnchoredPanel(int designWidth, int height, QWidget* parent);

    // Takes `child` into the panel at `designRect`. A child deleted later
    // simply leaves the panel.
    void place(QWidget& child, const QRect& designRect, Anchor anchor);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChild(QWidget& child, const QRect& designRect, Anchor anchor);

    struct Placement {
        QPointer<QWidget> child;
        QRect designRect;
        Anchor anchor;
    };
    int designWidth_;
    std::vector<Placement> placements_;
};

}  // namespace sidrel::ui
