/*
 * Sizes a table view's columns from one rule per column. The constructor sets each section's
 * resize mode and fixed width, then apply() runs. apply() asks leastWidth for every column, gives
 * fixed and fitting columns that width, and shares the viewport's remaining width among filling
 * columns by weight. apply() runs again when the viewport is resized (through the event filter)
 * and when the model resets or gains rows, so the widths follow both size and content.
 * minimumLength() sums the same least widths. Only the first min(rules, header count) columns are
 * ever touched.
 */
#include "forms/WeightedColumns.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace sidrel::ui {
namespace {

// The width a section needs for the longest word of its caption, so that
// the caption wraps between words only.
int captionWordWidth(const QHeaderView& header, int column)
{
    const QAbstractItemModel* model = header.model();
    if (!model)
        return 0;
    // Built once and shared by every call. SkipEmptyParts drops the empty pieces left by leading,
    // trailing or repeated spaces, so an all-blank caption gives a width of only the two margins.
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(header.font());
    qreal widest = 0;
    for (const QString& word :
         model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().split(spaces, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    // The advance is fractional, and rounding up keeps the word from losing a pixel. For example,
    // a widest word of 57.3 with a margin of 4 gives 58 + 8 = 66.
    return static_cast<int>(std::ceil(widest)) + 2 * margin;
}

// The width of the widest cell of a column, as its delegate draws it.
int widestCell(const QTableView& grid, int column)
{
    const QAbstractItemModel* model = grid.model();
    int widest = 0;
    // With no model the width is 0. Every row is measured on each call, so the cost of apply()
    // grows with the row count.
    for (int row = 0; model && row < model->rowCount(); ++row)
        widest = std::max(widest, grid.sizeHintForIndex(model->index(row, column)).width());
    return widest;
}

}  // namespace

WeightedColumns::WeightedColumns(QTableView& grid, std::vector<Rule> rules)
    : QObject(&grid), grid_(grid), viewport_(grid.viewport()), rules_(std::move(rules))
{
    QHeaderView* header = grid.horizontalHeader();
    header->setStretchLastSection(false);
    // Lets a rule set a section as narrow as one pixel instead of being raised to the style's
    // default minimum.
    header->setMinimumSectionSize(1);
    for (std::size_t column = 0; column < rules_.size(); ++column) {
        const Rule& rule = rules_[column];
        // Only a non-resizable fixed column is locked. Fit and fill columns stay Interactive, but
        // apply() overwrites whatever the user drags them to.
        const bool fixed = rule.kind == Rule::Kind::Fixed && !rule.resizable;
        header->setSectionResizeMode(static_cast<int>(column), fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        // Sections the header does not have yet, for example before a model is set, are skipped
        // here.
        if (rule.kind == Rule::Kind::Fixed && static_cast<int>(column) < header->count())
            header->resizeSection(static_cast<int>(column), rule.width);
    }
    grid.viewport()->installEventFilter(this);
    // The model is read once: a model set on the grid later gets no connections, and removed or
    // changed rows do not re-apply.
    if (QAbstractItemModel* model = grid.model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &WeightedColumns::apply);
        connect(model, &QAbstractItemModel::rowsInserted, this, &WeightedColumns::apply);
    }
    apply();
}

bool WeightedColumns::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_ && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

int WeightedColumns::leastWidth(int column) const
{
    const Rule& rule = rules_[static_cast<std::size_t>(column)];
    const QHeaderView& header = *grid_.horizontalHeader();
    // For a resizable fixed column, apply() writes back its current size, so a drag survives
    // re-application.
    if (rule.kind == Rule::Kind::Fixed)
        // A resizable fixed column keeps what the user made of it.
        return rule.resizable ? header.sectionSize(column) : rule.width;
    // Fit and fill columns take the larger of their minimum and their longest caption word. For
    // example, a minimum of 80 and a caption word of 96 give 96.
    int least = std::max(rule.width, captionWordWidth(header, column));
    if (rule.kind == Rule::Kind::Fit)
        least = std::max({least, static_cast<const QAbstractItemView&>(grid_).sizeHintForColumn(column),
                          header.sectionSizeHint(column)});
    // This is checked for any kind, though only fillShowingWholeCells sets the flag.
    if (rule.wholeCells)
        least = std::max(least, widestCell(grid_, column));
    return least;
}

int WeightedColumns::minimumLength() const
{
    const QHeaderView& header = *grid_.horizontalHeader();
    // Limited like apply(), so rules beyond the header's sections add nothing.
    const int count = std::min(static_cast<int>(rules_.size()), header.count());
    int length = 0;
    for (int column = 0; column < count; ++column)
        length += leastWidth(column);
    return length;
}

void WeightedColumns::apply()
{
    QHeaderView* header = grid_.horizontalHeader();
    const int count = std::min(static_cast<int>(rules_.size()), header->count());
    std::vector<int> widths(static_cast<std::size_t>(count), 0);
    std::vector<int> least(static_cast<std::size_t>(count), 0);
    std::vector<int> filling;
    int used = 0;
    for (int column = 0; column < count; ++column) {
        const int width = leastWidth(column);
        if (rules_[static_cast<std::size_t>(column)].kind == Rule::Kind::Fill) {
            least[static_cast<std::size_t>(column)] = width;
            filling.push_back(column);
        } else {
            widths[static_cast<std::size_t>(column)] = width;
            used += width;
        }
    }
    // Share what is left by weight; a column that would get less than its
    // minimum takes the minimum and leaves the sharing, until all fit.
    int available = std::max(0, grid_.viewport()->width() - used);
    // Each pass either pins one filling column at its minimum and starts over with fewer weights,
    // or hands out all the shares.
    bool settled = false;
    while (!settled && !filling.empty()) {
        settled = true;
        int weights = 0;
        for (const int column : filling)
            weights += rules_[static_cast<std::size_t>(column)].weight;
        for (auto it = filling.begin(); it != filling.end(); ++it) {
            const Rule& rule = rules_[static_cast<std::size_t>(*it)];
            const int minimum = least[static_cast<std::size_t>(*it)];
            // Integer division rounds down. For example, with 500 px and weights 2 and 1, the
            // shares are 333 and 166. If the second column's minimum is 200, it is pinned at 200,
            // leaving 300, and the next pass gives the first column all 300.
            const int share = weights > 0 ? available * rule.weight / weights : 0;
            if (share < minimum) {
                widths[static_cast<std::size_t>(*it)] = minimum;
                // Clamped so that, once the space runs out, every remaining filling column gets
                // share 0 and is pinned at its minimum.
                available = std::max(0, available - minimum);
                // erase invalidates the iterator, so the loop breaks and the while restarts with
                // the weights recomputed.
                filling.erase(it);
                settled = false;
                break;
            }
        }
        if (settled) {
            int given = 0;
            for (std::size_t i = 0; i < filling.size(); ++i) {
                const int column = filling[i];
                const Rule& rule = rules_[static_cast<std::size_t>(column)];
                // The last column takes the rounding remainder.
                const int share =
                    i + 1 == filling.size() ? available - given : available * rule.weight / std::max(1, weights);
                widths[static_cast<std::size_t>(column)] = share;
                given += share;
            }
        }
    }
    for (int column = 0; column < count; ++column)
        header->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    // Runs after the widths change, because the height of wrapped text depends on its column's
    // width.
    grid_.resizeRowsToContents();
}

}  // namespace sidrel::ui
