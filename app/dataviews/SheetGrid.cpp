/*
 * Lays out the picture sheet's grid. Shape picks rows and columns from the picture count, Cells
 * cuts a rectangle into those cells, and Height sizes a grid from its width and the cells' aspect.
 */
#include "SheetGrid.h"

#include <algorithm>

SheetGridShape SheetGrid::Shape(int count) {
    if (count <= 0)
        return {1, 0};
    if (count == 1)
        return {1, 1};
    if (count == 2)
        return {1, 2};
    if (count <= 4)
        return {2, 2};
    if (count <= 6)
        return {2, 3};
    return {3, 3};
}

std::vector<QRect> SheetGrid::Cells(const QRect& grid, const SheetGridShape& shape, int gap) {
    std::vector<QRect> cells;
    if (shape.columns <= 0 || shape.rows <= 0 || grid.isEmpty())
        return cells;
    // A grid 100 wide with 3 columns and gap 4 gives cells at 0, 33 and 66, 29, 29 and 34 wide;
    // the last takes the leftover pixel and has no gap.
    const int cellWidth = grid.width() / shape.columns;
    const int cellHeight = grid.height() / shape.rows;
    for (int row = 0; row < shape.rows; ++row) {
        for (int column = 0; column < shape.columns; ++column) {
            const int left = grid.left() + column * cellWidth;
            const int top = grid.top() + row * cellHeight;
            const int right =
                column == shape.columns - 1 ? grid.left() + grid.width() : left + cellWidth - gap;
            const int bottom =
                row == shape.rows - 1 ? grid.top() + grid.height() : top + cellHeight - gap;
            cells.emplace_back(QPoint(left, top),
                               QSize(std::max(0, right - left), std::max(0, bottom - top)));
        }
    }
    return cells;
}

int SheetGrid::Height(int width, int columns, int lines, int aspectHeight, int aspectWidth) {
    if (columns <= 0 || width <= 0 || aspectWidth <= 0)
        return 0;
    const double cell = static_cast<double>(width) / columns * aspectHeight / aspectWidth;
    // The cell height is truncated once and then multiplied by lines, so the fractions do not add
    // up.
    return lines * static_cast<int>(cell);
}
