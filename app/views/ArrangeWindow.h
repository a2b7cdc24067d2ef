#pragma once

// Where the channel windows of the video view go: a split-screen mode is a grid of up to
// 8 x 8 cells, some modes merging cells into one larger window, and the view switches between
// the split view and one enlarged window. The geometry is computed whether or not windows are
// attached; with `apply` set the attached windows are moved, shown and hidden to match.
//
// Rectangles are kept in the recorders' convention: right and bottom lie one past the last
// pixel, so a window placed at a rectangle has the size (right - left) x (bottom - top).

#include <QRect>
#include <vector>

class QWidget;

struct ArrangeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ArrangeRect&) const = default;
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static ArrangeRect FromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
};

class CArrangeWindow {
public:
    // Show commands: 0 hides, any other shows.
    enum { kHide = 0, kShowNormal = 1, kShow = 5 };
    enum { kSingleMode = 10, kMaxGrid = 8 };

    CArrangeWindow();
    virtual ~CArrangeWindow();

    // The window count of a mode, its merge table (row by row, the window index of each cell;
    // null when the mode merges nothing) and its grid. A mode that is not in the table counts
    // as one window in a 1 x 1 grid.
    static int GetLayout(int mode, const int** table, int* columns, int* rows);
    // The mode that shows `count` windows: 1 -> 10, 2-4 -> 20, 5-9 -> 30, 10-16 -> 40,
    // 17-25 -> 50, 26-32 -> 71, 33-64 -> 80, anything else 10.
    static int ModeForCount(int count);

    // Appends a window; with `unique`, one already present is not added again.
    void AddWindow(QWidget* window, bool unique);
    // Lays out `mode` in `rect` (see the source for the rules); `custom` takes a grid of
    // `columns` x `rows` without merging instead of the mode's own.
    void Arrange(const ArrangeRect& rect, int mode, int show, bool apply, bool custom = false,
                 int columns = 0, int rows = 0);
    // Window `index` alone over the rectangle (inset by a pixel); the mode becomes 10.
    void Maximise(const ArrangeRect& rect, int index);
    // The current layout again in a new rectangle.
    void Relayout(const ArrangeRect& rect, int show);
    // From the split view to window `index` alone, and back to the last split mode.
    void ToggleSingle(int index);
    // The number of windows the current layout shows.
    int VisibleCount() const;

    int GetMode() const { return m_mode; }
    int GetLastSplitMode() const { return m_lastSplitMode; }
    int GetEnlargedWindow() const { return m_enlarged; }
    bool IsSplitShown() const { return m_splitShown != 0; }
    const ArrangeRect& GetRect() const { return m_rect; }
    const std::vector<ArrangeRect>& GetWindowRects() const { return m_windowRects; }
    const std::vector<QWidget*>& GetWindows() const { return m_windows; }

private:
    static void Place(QWidget* window, const ArrangeRect& rect, int show);

    ArrangeRect m_rect;
    int m_mode = 20;
    int m_lastSplitMode = 20;
    int m_enlarged = 0;
    std::vector<ArrangeRect> m_windowRects;
    std::vector<QWidget*> m_windows;
    int m_splitShown = 1;
    ArrangeRect m_cells[kMaxGrid][kMaxGrid];  // [row][column] of the last arrangement
};
