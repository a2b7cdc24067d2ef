// The picture sheet's grid: its shape by picture count and its cells.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SheetGrid.h"

namespace {

struct GridCase {
    int count;
    int rows;
    int columns;
};

void PrintTo(const GridCase& c, std::ostream* os) {
    *os << c.count << " pictures";
}

class SheetGridShapes : public ::testing::TestWithParam<GridCase> {};

TEST_P(SheetGridShapes, CellsTileTheGridWithTwoPixelGaps) {
    const GridCase& c = GetParam();
    // Shape depends only on the picture count; the expected rows and columns come from the case
    // table below.
    const SheetGridShape shape = SheetGrid::Shape(c.count);
    EXPECT_EQ(shape.rows, c.rows);
    EXPECT_EQ(shape.columns, c.columns);

    // Neither side divides evenly: 620 / 3 leaves 2 and 301 / 2 or / 3 leaves 1, which shows where
    // the leftover pixels go.
    const QRect grid(10, 60, 620, 301);
    const std::vector<QRect> cells = SheetGrid::Cells(grid, shape, 2);
    ASSERT_EQ(cells.size(), static_cast<size_t>(c.rows * c.columns));
    // max(1, ...) avoids dividing by the zero columns of the empty case. Its cell list is empty,
    // so the loop never runs.
    const int cellWidth = grid.width() / std::max(1, c.columns);
    const int cellHeight = grid.height() / c.rows;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int row = static_cast<int>(i) / c.columns;
        const int column = static_cast<int>(i) % c.columns;
        const QRect& cell = cells[i];
        EXPECT_TRUE(grid.contains(cell)) << i;
        EXPECT_EQ(cell.left(), grid.left() + column * cellWidth) << i;
        EXPECT_EQ(cell.top(), grid.top() + row * cellHeight) << i;
        // The last column and row reach the grid's edge; the others leave a 2-pixel gap.
        EXPECT_EQ(cell.right(), column == c.columns - 1
                                    ? grid.right()
                                    : grid.left() + (column + 1) * cellWidth - 3)
            << i;
        EXPECT_EQ(cell.bottom(),
                  row == c.rows - 1 ? grid.bottom() : grid.top() + (row + 1) * cellHeight - 3)
            << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(cell.intersects(cells[j])) << i << " and " << j;
    }
}

// 3 or 4 pictures give 2 x 2, 5 or 6 give 2 x 3, and 7 or more give 3 x 3. 10 and 12 also stay 3 x
// 3, and 0 gives one row of no columns.
INSTANTIATE_TEST_SUITE_P(
    Counts, SheetGridShapes,
    ::testing::Values(GridCase{0, 1, 0}, GridCase{1, 1, 1}, GridCase{2, 1, 2}, GridCase{3, 2, 2},
                      GridCase{4, 2, 2}, GridCase{5, 2, 3}, GridCase{6, 2, 3}, GridCase{7, 3, 3},
                      GridCase{8, 3, 3}, GridCase{9, 3, 3}, GridCase{10, 3, 3}, GridCase{12, 3, 3}),
    [](const auto& info) { return std::to_string(info.param.count) + "pictures"; });

TEST(SheetGridHeight, IsTheLineCountTimesTheTruncatedCellHeight) {
    // 620 / 3 x 120 / 352 = 70.45...
    EXPECT_EQ(SheetGrid::Height(620, 3, 3, 120, 352), 210);
    // 620 / 3 x 240 / 352 = 140.9, truncated to 140, times two lines. The truncation happens per
    // cell, before multiplying.
    EXPECT_EQ(SheetGrid::Height(620, 3, 2, 240, 352), 2 * 140);
    // A zero in the first or second argument gives a height of 0.
    EXPECT_EQ(SheetGrid::Height(620, 0, 1, 120, 352), 0);
    EXPECT_EQ(SheetGrid::Height(0, 2, 2, 120, 352), 0);
    // A grid of zero height yields no cells at all.
    EXPECT_TRUE(SheetGrid::Cells(QRect(0, 0, 100, 0), SheetGrid::Shape(4), 2).empty());
}

}  // namespace
