/*
 * Checks the window layout class in two ways: pure geometry from Arrange and the static GetLayout,
 * and real child widgets under a shown host. For every mode and two areas, the rectangles must lie
 * inside the area, never overlap and span whole cells. Exact rectangles are spot-checked, and
 * merge tables, the count-to-mode mapping and an unknown mode are validated. With widgets, the
 * tests check which windows show, how ToggleSingle and Maximise enlarge one window, and the return
 * to the split.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ArrangeWindow.h"

namespace {

// The tests expect GetLayout to give each of these modes a square grid of one to eight columns.
const int kAllModes[] = {10, 20, 30, 31, 40, 41, 42, 50, 51, 52, 53, 54, 55, 56, 57, 71, 80};

struct AreaCase {
    int width;
    int height;
};

// gtest prints each parameter through this, so failures show the area as widthxheight.
void PrintTo(const AreaCase& a, std::ostream* os) {
    *os << a.width << "x" << a.height;
}

// Produces names such as mode31_in_1001x577, which use only letters, digits and underscores, as
// gtest requires.
std::string ModeAreaName(const testing::TestParamInfo<std::tuple<int, AreaCase>>& info) {
    const auto& [mode, area] = info.param;
    return "mode" + std::to_string(mode) + "_in_" + std::to_string(area.width) + "x" +
           std::to_string(area.height);
}

bool Overlap(const ArrangeRect& a, const ArrangeRect& b) {
    // Strict comparisons mean that rectangles which only share an edge coordinate do not count as
    // overlapping.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class EveryMode : public testing::TestWithParam<std::tuple<int, AreaCase>> {};

// Each mode gives one rectangle per window; they lie inside the area, never overlap, and each
// covers whole cells less the two-pixel gap between neighbours.
TEST_P(EveryMode, GivesDisjointWindowsOfWholeCells) {
    const auto& [mode, area] = GetParam();
    CArrangeWindow layout;
    layout.Arrange({0, 0, area.width, area.height}, mode, CArrangeWindow::kShow, false);

    int columns = 0, rows = 0;
    const int count = CArrangeWindow::GetLayout(mode, nullptr, &columns, &rows);
    const auto& rects = layout.GetWindowRects();
    ASSERT_EQ(static_cast<int>(rects.size()), count);
    EXPECT_EQ(layout.GetMode(), mode);
    // Cell sizes round down, for example 1001 / 3 = 333 and 577 / 3 = 192 in mode 30.
    const int cellWidth = area.width / columns;
    const int cellHeight = area.height / rows;
    for (size_t i = 0; i < rects.size(); ++i) {
        const ArrangeRect& r = rects[i];
        SCOPED_TRACE("window " + std::to_string(i));
        EXPECT_GE(r.left, 1);
        EXPECT_GE(r.top, 1);
        EXPECT_LE(r.right, area.width - 1);
        EXPECT_LE(r.bottom, area.height - 1);
        // Each window begins one pixel past a cell boundary. In mode 30 in 1001x577, window 4 has
        // left 334 = 1 + 333 and top 193 = 1 + 192, and its width plus the 2-pixel gap is a whole
        // number of cells.
        EXPECT_EQ((r.left - 1) % cellWidth, 0);
        EXPECT_EQ((r.top - 1) % cellHeight, 0);
        EXPECT_EQ((r.Width() + 2) % cellWidth, 0);
        EXPECT_EQ((r.Height() + 2) % cellHeight, 0);
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(r, rects[j])) << "with window " << j;
    }
}

// 17 modes by 2 areas give 34 cases; in 1001x577, dividing by the grid leaves remainder pixels.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         testing::Combine(testing::ValuesIn(kAllModes),
                                          testing::Values(AreaCase{300, 300}, AreaCase{1001, 577})),
                         ModeAreaName);

struct SpotCase {
    const char* name;
    int mode;
    int width;
    int height;
    int window;
    ArrangeRect expected;
};

TEST(ArrangeWindow, PlacesWindowsWhereTheOperatorSeesThem) {
    // Rectangles are left, top, right, bottom. In 300x300 mode 31, the big window spans two
    // 100-pixel cells each way, giving {1, 1, 199, 199}, while the others take single cells such
    // as {201, 201, 299, 299}.
    const SpotCase cases[] = {
        {"nine windows, the middle one", 30, 300, 300, 4, {101, 101, 199, 199}},
        {"nine windows in an odd area, the middle one", 30, 1001, 577, 4, {334, 193, 665, 383}},
        {"six windows, the big one", 31, 300, 300, 0, {1, 1, 199, 199}},
        {"six windows, bottom left", 31, 300, 300, 3, {1, 201, 99, 299}},
        {"six windows, bottom right", 31, 300, 300, 5, {201, 201, 299, 299}},
        {"six windows, right of the big one", 31, 300, 300, 2, {201, 101, 299, 199}},
        {"one window", 10, 1001, 577, 0, {1, 1, 1000, 576}},
        {"four windows, bottom right", 20, 1001, 577, 3, {501, 289, 999, 575}},
        {"seventeen, the merged centre", 53, 500, 500, 6, {101, 101, 399, 399}},
        {"thirty-two, the 3 x 3 block", 71, 700, 700, 3, {201, 201, 499, 499}},
        {"sixty-four, the last", 80, 800, 800, 63, {701, 701, 799, 799}},
    };
    for (const SpotCase& c : cases) {
        CArrangeWindow layout;
        layout.Arrange({0, 0, c.width, c.height}, c.mode, CArrangeWindow::kShow, false);
        // Asserting here stops the loop on a missing window, so the index below stays in range.
        ASSERT_LT(c.window, static_cast<int>(layout.GetWindowRects().size())) << c.name;
        EXPECT_EQ(layout.GetWindowRects()[static_cast<size_t>(c.window)], c.expected) << c.name;
    }
}

// Every merge table names the windows 0 to count - 1, and each window's cells fill exactly
// the rectangle they span.
TEST(ArrangeWindow, EveryMergeTableMakesFilledRectangles) {
    for (int mode : kAllModes) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const int* table = nullptr;
        int columns = 0, rows = 0;
        const int count = CArrangeWindow::GetLayout(mode, &table, &columns, &rows);
        ASSERT_GE(columns, 1);
        ASSERT_LE(columns, 8);
        ASSERT_EQ(columns, rows);
        // A null table means a plain grid with one window per cell.
        if (!table) {
            EXPECT_EQ(count, columns * rows);
            continue;
        }
        // The cell numbers form a set of count values with minimum 0 and maximum count - 1, so
        // every window number appears with no gap.
        std::set<int> seen;
        for (int i = 0; i < columns * rows; ++i)
            seen.insert(table[i]);
        ASSERT_EQ(static_cast<int>(seen.size()), count);
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), count - 1);
        // Each window's bounding box in cells must hold exactly its cell count; an L of three
        // cells has a 2x2 box of 4 and fails.
        for (int k = 0; k < count; ++k) {
            int left = columns, top = rows, right = -1, bottom = -1, cells = 0;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    if (table[r * columns + c] == k) {
                        left = std::min(left, c);
                        right = std::max(right, c);
                        top = std::min(top, r);
                        bottom = std::max(bottom, r);
                        ++cells;
                    }
            EXPECT_EQ(cells, (right - left + 1) * (bottom - top + 1)) << "window " << k;
        }
    }
}

TEST(ArrangeWindow, UnknownModeIsOneWindow) {
    // A non-null dummy that is never read; it shows that GetLayout writes null for mode 33.
    const int* table = reinterpret_cast<const int*>(1);
    int columns = 0, rows = 0;
    EXPECT_EQ(CArrangeWindow::GetLayout(33, &table, &columns, &rows), 1);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rows, 1);
}

TEST(ArrangeWindow, ModeForCountAtEachBoundary) {
    // Pairs of window count and expected mode: counts of 1 or less and counts above 64 both give
    // mode 10.
    const std::pair<int, int> cases[] = {
        {-1, 10}, {0, 10},  {1, 10},  {2, 20},  {4, 20},  {5, 30},  {9, 30},  {10, 40},
        {16, 40}, {17, 50}, {25, 50}, {26, 71}, {32, 71}, {33, 80}, {64, 80}, {65, 10},
    };
    for (const auto& [count, mode] : cases)
        EXPECT_EQ(CArrangeWindow::ModeForCount(count), mode) << count << " windows";
    // Whatever the count up to 64, its mode shows at least that many windows.
    for (int n = 1; n <= 64; ++n)
        EXPECT_GE(
            CArrangeWindow::GetLayout(CArrangeWindow::ModeForCount(n), nullptr, nullptr, nullptr),
            n)
            << n << " windows";
}

TEST(ArrangeWindow, RefusesAnEmptyAreaAndRepeatsNothing) {
    CArrangeWindow layout;
    // A zero-width area yields no rectangles and keeps mode 20, the mode a fresh layout also
    // reports.
    layout.Arrange({0, 0, 0, 300}, 30, CArrangeWindow::kShow, false);
    EXPECT_TRUE(layout.GetWindowRects().empty());
    EXPECT_EQ(layout.GetMode(), 20);
    layout.Arrange({0, 0, 300, 300}, 30, CArrangeWindow::kShow, true);
    EXPECT_TRUE(layout.GetWindowRects().empty()) << "apply without windows does nothing";
    layout.Arrange({0, 0, 300, 300}, 31, CArrangeWindow::kShow, false);
    ASSERT_EQ(layout.GetWindowRects().size(), 6u);
    // The extra arguments give a grid of 2 columns by 3 rows. In 600x600 the cells are 300x200, so
    // the last window is {301, 401, 599, 599}, while the mode passed, 30, is kept as the last
    // split mode.
    layout.Arrange({0, 0, 600, 600}, 30, CArrangeWindow::kShow, false, true, 2, 3);
    EXPECT_EQ(layout.GetWindowRects().size(), 6u) << "a custom grid of 2 x 3";
    EXPECT_EQ(layout.GetWindowRects()[5], (ArrangeRect{301, 401, 599, 599}));
    EXPECT_EQ(layout.GetLastSplitMode(), 30);
}

class LaidOutWindows : public testing::Test {
protected:
    // Nine child widgets are added with the flag false, and the host is shown so that isVisible
    // reflects what the layout shows or hides.
    void SetUp() override {
        m_host = std::make_unique<QWidget>();
        m_host->resize(400, 300);
        for (int i = 0; i < 9; ++i) {
            m_windows.push_back(new QWidget(m_host.get()));
            m_layout.AddWindow(m_windows.back(), false);
        }
        m_host->show();
    }
    // Indices of the visible windows, in ascending order.
    std::vector<int> Visible() const {
        std::vector<int> shown;
        for (size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i]->isVisible())
                shown.push_back(static_cast<int>(i));
        return shown;
    }

    std::unique_ptr<QWidget> m_host;
    std::vector<QWidget*> m_windows;
    CArrangeWindow m_layout;
};

TEST_F(LaidOutWindows, DoubleClickEnlargesAndReturns) {
    // Mode 20 in 400x300 gives 200x150 cells; window 3 sits at 201,151 and is 198x148, its cell
    // less the gap.
    m_layout.Arrange({0, 0, 400, 300}, 20, CArrangeWindow::kShow, true);
    EXPECT_EQ(Visible(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m_windows[3]->geometry(), QRect(201, 151, 198, 148));
    EXPECT_EQ(m_layout.VisibleCount(), 4);

    // The toggle enlarges window 2 to the whole area less a one-pixel border and switches to mode
    // 10; a second toggle restores mode 20 and the window's cell.
    m_layout.ToggleSingle(2);
    EXPECT_EQ(Visible(), (std::vector<int>{2}));
    EXPECT_EQ(m_windows[2]->geometry(), QRect(1, 1, 398, 298));
    EXPECT_EQ(m_layout.GetMode(), 10);
    EXPECT_FALSE(m_layout.IsSplitShown());
    EXPECT_EQ(m_layout.VisibleCount(), 1);

    m_layout.ToggleSingle(2);
    EXPECT_EQ(Visible(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m_windows[2]->geometry(), QRect(1, 151, 198, 148));
    EXPECT_EQ(m_layout.GetMode(), 20);
    EXPECT_TRUE(m_layout.IsSplitShown());
}

TEST_F(LaidOutWindows, OneWindowChosenReturnsToTheSplitOnDoubleClick) {
    m_layout.Arrange({0, 0, 400, 300}, 30, CArrangeWindow::kShow, true);
    EXPECT_EQ(Visible().size(), 9u);
    // The one-window choice enlarges the selected window without leaving the split view.
    m_layout.Maximise(m_layout.GetRect(), 5);
    EXPECT_EQ(Visible(), (std::vector<int>{5}));
    EXPECT_EQ(m_layout.VisibleCount(), 1);
    // A new size keeps that window enlarged.
    m_layout.Relayout({0, 0, 600, 400}, CArrangeWindow::kShow);
    EXPECT_EQ(Visible(), (std::vector<int>{5}));
    EXPECT_EQ(m_windows[5]->geometry(), QRect(1, 1, 598, 398));

    m_layout.ToggleSingle(5);
    EXPECT_EQ(Visible().size(), 9u);
    EXPECT_EQ(m_layout.GetMode(), 30);
    // Back in mode 30 at 600x400, the cells are 200x133, so window 8 starts at 401, 267 (1 + 2 x
    // 133) and is 131 high.
    EXPECT_EQ(m_windows[8]->geometry(), QRect(401, 267, 198, 131));
}

TEST_F(LaidOutWindows, FewerWindowsThanTheModeShowsAreAllPlaced) {
    // Mode 40 yields 16 rectangles but there are only 9 windows. Window 8 takes the first cell of
    // the third row, 98x98 in 100-pixel cells.
    m_layout.Arrange({0, 0, 400, 400}, 40, CArrangeWindow::kShow, true);
    EXPECT_EQ(m_layout.GetWindowRects().size(), 16u);
    EXPECT_EQ(Visible().size(), 9u);
    EXPECT_EQ(m_windows[8]->geometry(), QRect(1, 201, 98, 98));
}

TEST(ArrangeWindow, ToggleWithoutWindowsOrOutsideThemDoesNothing) {
    CArrangeWindow empty;
    // With no windows the toggle changes nothing: the split stays shown in mode 20.
    empty.ToggleSingle(0);
    EXPECT_TRUE(empty.IsSplitShown());
    EXPECT_EQ(empty.GetMode(), 20);

    QWidget host;
    QWidget* only = new QWidget(&host);
    CArrangeWindow layout;
    layout.AddWindow(only, true);
    // Adding the same widget twice keeps a single entry.
    layout.AddWindow(only, true);
    EXPECT_EQ(layout.GetWindows().size(), 1u);
    layout.Arrange({0, 0, 200, 200}, 20, CArrangeWindow::kShow, true);
    // Index 4 is past the only window, so the toggle is ignored.
    layout.ToggleSingle(4);
    EXPECT_TRUE(layout.IsSplitShown());
    EXPECT_EQ(layout.GetMode(), 20);
}

}  // namespace
