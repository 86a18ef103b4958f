#include "forms/WeightedColumns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace sidrel::ui {

WeightedColumns::WeightedColumns(QTableView& grid, std::vector<Rule> rules)
    : QObject(&grid), grid_(grid), viewport_(grid.viewport()), rules_(std::move(rules))
{
    QHeaderView* header = grid.horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    for (std::size_t column = 0; column < rules_.size(); ++column) {
        const Rule& rule = rules_[column];
        const bool fixed = rule.kind == Rule::Kind::Fixed && !rule.resizable;
        header->setSectionResizeMode(static_cast<int>(column), fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        if (rule.kind == Rule::Kind::Fixed && static_cast<int>(column) < header->count())
            header->resizeSection(static_cast<int>(column), rule.width);
    }
    grid.viewport()->installEventFilter(this);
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

void WeightedColumns::apply()
{
    QHeaderView* header = grid_.horizontalHeader();
    const int count = std::min(static_cast<int>(rules_.size()), header->count());
    std::vector<int> widths(static_cast<std::size_t>(count), 0);
    std::vector<int> filling;
    int used = 0;
    for (int column = 0; column < count; ++column) {
        const Rule& rule = rules_[static_cast<std::size_t>(column)];
        int& width = widths[static_cast<std::size_t>(column)];
        switch (rule.kind) {
        case Rule::Kind::Fixed:
            // A resizable fixed column keeps what the user made of it.
            width = rule.resizable ? header->sectionSize(column) : rule.width;
            break;
        case Rule::Kind::Fit:
            width = std::max({rule.width, static_cast<QAbstractItemView&>(grid_).sizeHintForColumn(column), header->sectionSizeHint(column)});
            break;
        case Rule::Kind::Fill: filling.push_back(column); continue;
        }
        used += width;
    }
    // Share what is left by weight; a column that would get less than its
    // minimum takes the minimum and leaves the sharing, until all fit.
    int available = std::max(0, grid_.viewport()->width() - used);
    bool settled = false;
    while (!settled && !filling.empty()) {
        settled = true;
        int weights = 0;
        for (const int column : filling)
            weights += rules_[static_cast<std::size_t>(column)].weight;
        for (auto it = filling.begin(); it != filling.end(); ++it) {
            const Rule& rule = rules_[static_cast<std::size_t>(*it)];
            const int share = weights > 0 ? available * rule.weight / weights : 0;
            if (share < rule.width) {
                widths[static_cast<std::size_t>(*it)] = rule.width;
                available = std::max(0, available - rule.width);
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
    grid_.resizeRowsToContents();
}

}  // namespace sidrel::ui
