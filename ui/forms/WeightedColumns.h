#pragma once

#include <QObject>

#include <vector>

class QTableView;

namespace sidrel::ui {

// Sizes the columns of a grid the way the dialogs want them: fixed
// columns keep their width, fitting columns take their content's width
// (at least a minimum), and filling columns share the rest of the grid's
// width by their weights, never narrower than their minimums. No column but
// a fixed one gets narrower than the longest word of its caption, so that
// captions wrap between words only, and a filling column may also be kept
// as wide as its widest cell. The widths follow the fonts the grid really
// has. Re-applied whenever the grid's size or content changes.
class WeightedColumns : public QObject {
    Q_OBJECT

public:
    struct Rule {
        enum class Kind { Fixed, Fit, Fill };
        Kind kind;
        int width;       // Fixed: the width; Fit and Fill: the minimum
        int weight = 0;  // Fill only
        bool resizable = false;  // Fixed only: the user may still drag it
        bool wholeCells = false;  // Fill only: never narrower than its widest cell

        static Rule fixed(int width, bool resizable = false) { return {Kind::Fixed, width, 0, resizable}; }
        static Rule fit(int minimum) { return {Kind::Fit, minimum}; }
        static Rule fill(int weight, int minimum) { return {Kind::Fill, minimum, weight}; }
        // A filling column whose cells, kept on one line, are never cut.
        static Rule fillShowingWholeCells(int weight, int minimum)
        {
            return {Kind::Fill, minimum, weight, false, true};
        }
    };

    // One rule per logical column, in column order; owned by `grid`.
    WeightedColumns(QTableView& grid, std::vector<Rule> rules);

    void apply();

    // The narrowest the grid's viewport can be with every column at its
    // least width: below it the grid scrolls sideways.
    int minimumLength() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The least width of a column: a fixed one's width, the width a fitting
    // one takes, the minimum of a filling one.
    int leastWidth(int column) const;

    QTableView& grid_;
    // The grid's viewport, compared by address only: it still gets events
    // while the grid is being destroyed, and the grid must not be called then.
    const QObject* viewport_;
    std::vector<Rule> rules_;
};

}  // namespace sidrel::ui
