#include "forms/WeightedColumns.h"

#include "UiTestSupport.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace sidrel::ui {
namespace {

// The rules watch the grid's viewport for as long as the grid lives, and
// the grid's own destruction (which sends its viewport events) must not
// reach into the half-destroyed grid.
TEST(WeightedColumnsTest, FollowTheGridUntilItGoes)
{
    test::application();
    QStandardItemModel model(3, 2);
    auto grid = std::make_unique<QTableView>();
    grid->setModel(&model);
    new WeightedColumns(*grid, {WeightedColumns::Rule::fill(30, 20), WeightedColumns::Rule::fill(10, 20)});
    grid->resize(600, 300);
    grid->show();
    QCoreApplication::processEvents();
    const QHeaderView& header = *grid->horizontalHeader();
    EXPECT_NEAR(header.sectionSize(0), 3 * header.sectionSize(1), 3);
    EXPECT_NEAR(header.length(), grid->viewport()->width(), 1);

    grid->resize(900, 300);
    QCoreApplication::processEvents();
    EXPECT_NEAR(header.length(), grid->viewport()->width(), 1);
    grid.reset();
}

}  // namespace
}  // namespace sidrel::ui
