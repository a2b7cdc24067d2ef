#pragma once

// The picture grid of the picture sheet, on screen and in print: its shape by picture count
// and its cells. At most kMaxPictures pictures have a cell; a sheet without pictures has no
// grid at all.

#include <QRect>
#include <vector>

struct SheetGridShape {
    int rows = 1;
    int columns = 0;
};

class SheetGrid {
public:
    static constexpr int kMaxPictures = 9;

    // 1: 1 x 1, 2: 1 x 2, 3-4: 2 x 2, 5-6: 2 x 3, 7 and more: 3 x 3; none: 1 row, 0 columns.
    static SheetGridShape Shape(int count);
    // The cells of the grid in `grid`, row by row, rows x columns of them: each
    // (width / columns) x (height / rows) less `gap` on its right and bottom, the last column
    // and row reaching the grid's edge. None for 0 columns or an empty grid.
    static std::vector<QRect> Cells(const QRect& grid, const SheetGridShape& shape, int gap);
    // The height of a grid `width` wide whose cells are `aspectHeight` / `aspectWidth` as high
    // as wide, taken `lines` times: lines x trunc(width / columns x aspectHeight / aspectWidth).
    static int Height(int width, int columns, int lines, int aspectHeight, int aspectWidth);
};
