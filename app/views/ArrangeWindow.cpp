/*
 * Computes where the attached windows of a split-screen mode go, and can move them there.
 * GetLayout finds a mode's grid, window count and optional merge table in kLayouts. Arrange cuts
 * the rectangle into equal cells in m_cells. It then either joins the cells of one table index
 * into a single window rectangle or uses each cell as it is, records the results in m_windowRects
 * and places the windows in vector order. Maximise shows one window alone under mode 10, and
 * Relayout and ToggleSingle switch between that view and m_lastSplitMode.
 */
#include "ArrangeWindow.h"

#include <QWidget>
#include <algorithm>

namespace {

// One mode and the number of windows it shows. With no table, count is columns x rows. With a
// table, each index from 0 to count - 1 appears in it, and the cells that share an index become
// one window; for example, kMode31's index 0 covers the top-left 2 x 2 cells of its 3 x 3 grid.
struct Layout {
    int mode;
    int count;
    int columns;
    int rows;
    const int* table;  // rows x columns window indexes, or null
};

// clang-format off
const int kMode31[] = {0, 0, 1,
                       0, 0, 2,
                       3, 4, 5};
const int kMode41[] = {0, 0, 0, 1,
                       0, 0, 0, 2,
                       0, 0, 0, 3,
                       4, 5, 6, 7};
const int kMode42[] = {0, 0, 1, 1,
                       0, 0, 1, 1,
                       2, 3, 4, 5,
                       6, 7, 8, 9};
const int kMode51[] = {0, 0, 0, 0, 1,
                       0, 0, 0, 0, 2,
                       0, 0, 0, 0, 3,
                       0, 0, 0, 0, 4,
                       5, 6, 7, 8, 9};
const int kMode52[] = {0,  0,  0,  1,  2,
                       0,  0,  0,  3,  4,
                       0,  0,  0,  5,  6,
                       7,  8,  9,  10, 11,
                       12, 13, 14, 15, 16};
const int kMode53[] = {0,  1,  2,  3,  4,
                       5,  6,  6,  6,  7,
                       8,  6,  6,  6,  9,
                       10, 6,  6,  6,  11,
                       12, 13, 14, 15, 16};
const int kMode54[] = {0, 0, 1,  1,  2,
                       0, 0, 1,  1,  3,
                       4, 4, 5,  5,  6,
                       4, 4, 5,  5,  7,
                       8, 9, 10, 11, 12};
const int kMode55[] = {0, 0,  0,  1,  1,
                       0, 0,  0,  1,  1,
                       0, 0,  0,  2,  3,
                       4, 5,  6,  7,  8,
                       9, 10, 11, 12, 13};
const int kMode56[] = {0,  0,  1,  1,  2,
                       0,  0,  1,  1,  3,
                       4,  5,  6,  7,  8,
                       9,  10, 11, 12, 13,
                       14, 15, 16, 17, 18};
const int kMode57[] = {0,  0,  1,  2,  3,
                       0,  0,  4,  5,  6,
                       7,  8,  9,  10, 11,
                       12, 13, 14, 15, 16,
                       17, 18, 19, 20, 21};
const int kMode71[] = {0,  0,  1,  1,  4,  5,  6,
                       0,  0,  1,  1,  7,  8,  9,
                       2,  2,  3,  3,  3,  10, 11,
                       2,  2,  3,  3,  3,  12, 13,
                       14, 15, 3,  3,  3,  16, 17,
                       18, 19, 20, 21, 22, 23, 24,
                       25, 26, 27, 28, 29, 30, 31};
// clang-format on

const Layout kLayouts[] = {
    {10, 1, 1, 1, nullptr},  {20, 4, 2, 2, nullptr},  {30, 9, 3, 3, nullptr},
    {31, 6, 3, 3, kMode31},  {40, 16, 4, 4, nullptr}, {41, 8, 4, 4, kMode41},
    {42, 10, 4, 4, kMode42}, {50, 25, 5, 5, nullptr}, {51, 10, 5, 5, kMode51},
    {52, 17, 5, 5, kMode52}, {53, 17, 5, 5, kMode53}, {54, 13, 5, 5, kMode54},
    {55, 14, 5, 5, kMode55}, {56, 19, 5, 5, kMode56}, {57, 22, 5, 5, kMode57},
    {71, 32, 7, 7, kMode71}, {80, 64, 8, 8, nullptr},
};

}  // namespace

CArrangeWindow::CArrangeWindow() = default;
CArrangeWindow::~CArrangeWindow() = default;

// Scans kLayouts for the mode; an unknown mode falls back to a 1 x 1 grid with no table and a
// count of 1. Any output pointer may be null and is then skipped, which lets VisibleCount ask for
// the count alone. Example: mode 41 gives kMode41, 4 x 4, and returns 8.
int CArrangeWindow::GetLayout(int mode, const int** table, int* columns, int* rows) {
    const Layout* found = nullptr;
    for (const Layout& l : kLayouts)
        if (l.mode == mode)
            found = &l;
    static const Layout kOther = {0, 1, 1, 1, nullptr};
    if (!found)
        found = &kOther;
    if (table)
        *table = found->table;
    if (columns)
        *columns = found->columns;
    if (rows)
        *rows = found->rows;
    return found->count;
}

// Picks the smallest plain square grid with at least `count` cells, except that counts from 26 to
// 32 use the merged 7 x 7 mode 71. Example: 7 windows give mode 30, a 3 x 3 grid with two cells
// left empty.
int CArrangeWindow::ModeForCount(int count) {
    if (count == 1)
        return 10;
    if (count >= 2 && count <= 4)
        return 20;
    if (count >= 5 && count <= 9)
        return 30;
    if (count >= 10 && count <= 16)
        return 40;
    if (count >= 17 && count <= 25)
        return 50;
    if (count >= 26 && count <= 32)
        return 71;
    if (count >= 33 && count <= 64)
        return 80;
    return 10;
}

// Order matters, because the window at position k takes layout window k in Arrange. Without
// `unique` a pointer can be added twice, and null is accepted; Place skips it.
void CArrangeWindow::AddWindow(QWidget* window, bool unique) {
    if (unique && std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
        return;
    m_windows.push_back(window);
}

void CArrangeWindow::Place(QWidget* window, const ArrangeRect& rect, int show) {
    if (!window)
        return;
    window->setGeometry(rect.ToQRect());
    window->setVisible(show != kHide);
}

// Three early returns leave all state as it was: an empty rectangle, `apply` with no windows
// attached, and an unchanged mode and rectangle unless `custom` is set. Because of the last one, a
// repeat call with the same arguments does not show hidden windows again.
void CArrangeWindow::Arrange(const ArrangeRect& rect, int mode, int show, bool apply, bool custom,
                             int columns, int rows) {
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    if (apply && m_windows.empty())
        return;
    if (!custom && mode == m_mode && rect == m_rect)
        return;

    if (mode != kSingleMode)
        m_lastSplitMode = mode;
    m_mode = mode;
    m_rect = rect;
    m_windowRects.clear();

    const int* table = nullptr;
    int gridColumns = 1;
    int gridRows = 1;
    const int count = GetLayout(mode, &table, &gridColumns, &gridRows);
    if (custom) {
        gridColumns = columns;
        gridRows = rows;
        table = nullptr;
    }
    // Clamping keeps m_cells[r][c] inside its 8 x 8 array and keeps the divisions below from
    // dividing by zero; a custom 0 x 0 grid becomes 1 x 1.
    gridColumns = std::clamp(gridColumns, 1, int(kMaxGrid));
    gridRows = std::clamp(gridRows, 1, int(kMaxGrid));

    // Integer division leaves the remainder pixels unused at the right and bottom, and each cell
    // is inset by one pixel on every side. Example: a rectangle from x = 0 that is 1000 wide, in 3
    // columns, gives cellWidth 333. Column 1 then spans 334 to 665, which is 331 pixels with a
    // 2-pixel gap to each neighbour.
    const int cellWidth = std::max(1, rect.Width() / gridColumns);
    const int cellHeight = std::max(1, rect.Height() / gridRows);
    for (int r = 0; r < gridRows; ++r) {
        for (int c = 0; c < gridColumns; ++c) {
            ArrangeRect& cell = m_cells[r][c];
            cell.left = rect.left + 1 + c * cellWidth;
            cell.top = rect.top + 1 + r * cellHeight;
            cell.right = cell.left + cellWidth - 2;
            cell.bottom = cell.top + cellHeight - 2;
        }
    }

    // Hides every window first; only those placed below are shown again, so windows past the
    // layout's count stay hidden.
    if (apply)
        for (QWidget* w : m_windows)
            if (w)
                w->hide();

    const int windowCount = static_cast<int>(m_windows.size());
    // Each window index k gets the bounding box of its cells. Example: mode 41 in a 400 x 400
    // rectangle at 0,0 has 100-pixel cells, and k = 0 covers rows and columns 0 to 2, giving left
    // 1, top 1, right 299, bottom 299.
    if (table) {
        for (int k = 0; k < count; ++k) {
            ArrangeRect merged;
            bool any = false;
            for (int r = 0; r < gridRows; ++r) {
                for (int c = 0; c < gridColumns; ++c) {
                    if (table[r * gridColumns + c] != k)
                        continue;
                    const ArrangeRect& cell = m_cells[r][c];
                    if (!any) {
                        merged = cell;
                        any = true;
                    } else {
                        merged.left = std::min(merged.left, cell.left);
                        merged.top = std::min(merged.top, cell.top);
                        merged.right = std::max(merged.right, cell.right);
                        merged.bottom = std::max(merged.bottom, cell.bottom);
                    }
                }
            }
            m_windowRects.push_back(merged);
            if (apply && k < windowCount)
                Place(m_windows[static_cast<size_t>(k)], merged, show);
        }
        return;
    }
    for (int i = 0; i < gridColumns * gridRows; ++i) {
        const ArrangeRect& cell = m_cells[i / gridColumns][i % gridColumns];
        m_windowRects.push_back(cell);
        if (apply && i < windowCount)
            Place(m_windows[static_cast<size_t>(i)], cell, show);
    }
}

// Invalid input returns before anything changes. m_rect is not updated here, and Relayout stores
// it afterwards; the index is kept for Relayout and ToggleSingle.
void CArrangeWindow::Maximise(const ArrangeRect& rect, int index) {
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    if (index < 0 || index >= static_cast<int>(m_windows.size()))
        return;
    const ArrangeRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    Place(m_windows[static_cast<size_t>(index)], inner, kShow);
    m_mode = kSingleMode;
    m_enlarged = index;
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (static_cast<int>(i) != index && m_windows[i])
            m_windows[i]->hide();
}

// In split mode this calls Arrange again, which does nothing when the rectangle is unchanged. In
// single mode it maximises the remembered window again and records the rectangle, which Maximise
// leaves alone.
void CArrangeWindow::Relayout(const ArrangeRect& rect, int show) {
    // One enlarged window stays the one shown, however it was enlarged.
    if (m_mode != kSingleMode) {
        Arrange(rect, m_mode, show, true);
        return;
    }
    Maximise(rect, m_enlarged);
    m_rect = rect;
}

// m_splitShown tells which view is showing. Leaving the split view needs a valid index and a
// stored rectangle, or nothing changes.
void CArrangeWindow::ToggleSingle(int index) {
    if (m_windows.empty())
        return;
    // One window enlarged, whether by a double click or by choosing one window, returns to
    // the last split mode.
    if (m_splitShown && m_mode != kSingleMode) {
        if (index < 0 || index >= static_cast<int>(m_windows.size()) || m_rect.Width() <= 0 ||
            m_rect.Height() <= 0)
            return;
        for (QWidget* w : m_windows)
            if (w)
                w->hide();
        Maximise(m_rect, index);
        m_splitShown = 0;
        return;
    }
    Arrange(m_rect, m_lastSplitMode, kShow, true);
    m_mode = m_lastSplitMode;
    m_splitShown = 1;
}

// Any mode other than 10 reports its layout count, for example 10 for mode 42; a custom grid is
// not taken into account.
int CArrangeWindow::VisibleCount() const {
    if (m_splitShown || m_mode != kSingleMode)
        return GetLayout(m_mode, nullptr, nullptr, nullptr);
    return 1;
}
