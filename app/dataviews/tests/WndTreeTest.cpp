// The curve-kind tree: which groups and rows show for a hidden set, the chart each row
// selects, clicks and hover by mouse events, and the chosen chart kept over a rebuild.

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "ViewTestSettings.h"
#include "WndTree.h"

namespace {

using testsupport::TempDir;

// Records what the tree tells its owner: (chart, item), item 0 when only a chart was shown.
class FakeOwner : public CWndTreeOwner {
public:
    // ShowCurve opens a new record with item 0, and SetTemplateItem writes into the last record,
    // so the fake relies on a ShowCurve having come before each SetTemplateItem.
    void ShowCurve(int index) override { calls.push_back({index, 0}); }
    void SetTemplateItem(int id) override { calls.back().second = id; }
    std::vector<std::pair<int, int>> calls;
};

class CurveTree : public ::testing::Test {
protected:
    // Each test loads its settings into its own temporary home, and TearDown releases the CSetting
    // instance again, so the HideStatusItem calls of one test do not reach the next.
    void SetUp() override { m_setting = LoadTestSettings(m_home); }
    void TearDown() override { CSetting::Release(); }

    // A tree of the curve dialog's size with its owner, shown.
    std::unique_ptr<CWndTree> MakeTree(int height = 200) {
        // Building and showing the tree tells the owner nothing: ARowShowsItsChart expects no
        // calls after building and two header clicks. The width of 180 is the row width checked in
        // RowHeightFollowsTheClientHeight.
        auto tree = std::make_unique<CWndTree>();
        tree->SetOwner(&m_owner);
        tree->resize(180, height);
        tree->show();
        return tree;
    }
    // Searches every group for the id and clicks the centre of its row. Rows of a closed group
    // have empty rects, so the assertion catches a click on a row that is not shown. ASSERT and
    // FAIL only leave this helper; the calling test goes on.
    void ClickRow(CWndTree& tree, int id) {
        for (const auto& group : tree.Groups())
            for (const TreeEntry& row : group)
                if (row.id == id) {
                    ASSERT_FALSE(row.rect.isEmpty()) << id << " is not laid out";
                    QTest::mouseClick(&tree, Qt::LeftButton, {}, row.rect.center());
                    return;
                }
        FAIL() << id << " is not in the tree";
    }
    TempDir m_home;
    CSetting* m_setting = nullptr;
    FakeOwner m_owner;
};

// Flattens the tree into one id list per group, header first, which is the shape of
// HiddenCase::rows.
std::vector<std::vector<int>> Ids(const CWndTree& tree) {
    std::vector<std::vector<int>> ids;
    for (const auto& group : tree.Groups()) {
        ids.emplace_back();
        for (const TreeEntry& row : group)
            ids.back().push_back(row.id);
    }
    return ids;
}

// One case: the ids hidden before the tree is built, and the groups with their ids expected after
// that.
struct HiddenCase {
    const char* name;
    std::vector<int> hidden;
    std::vector<std::vector<int>> rows;
};

// Makes gtest print a failing case by its name alone.
void PrintTo(const HiddenCase& c, std::ostream* os) {
    *os << c.name;
}

class CurveTreeHidden : public CurveTree, public ::testing::WithParamInterface<HiddenCase> {};

// In every case the first selection is Position{0, 1}, id 2002, and only the first group's header
// is open. In EveryHideableItem 2002 itself is hidden and still shows, so that row always remains
// under header 1000.
TEST_P(CurveTreeHidden, ShowsTheGroupsThatKeepAnEntry) {
    for (int id : GetParam().hidden)
        m_setting->HideStatusItem(id);
    auto tree = MakeTree();
    EXPECT_EQ(Ids(*tree), GetParam().rows);
    EXPECT_EQ(tree->Selected(), (CWndTree::Position{0, 1}));
    EXPECT_EQ(tree->SelectedId(), 2002);
    for (size_t g = 0; g < tree->Groups().size(); ++g)
        EXPECT_EQ(tree->Groups()[g][0].open, g == 0 ? 1 : 0) << g;
}

// Each group starts with its header id (1000, 1001, 1002), followed by its rows in the order
// shown; these are not sorted, since 2001 comes last.
const std::vector<int> kDriving{1000, 2002, 2003, 2004, 2005, 2001};
const std::vector<int> kEngine{1001, 3001, 3002};
const std::vector<int> kVehicle{1002, 4001, 4002, 4003, 4004, 4005};

// Hiding every row of a group drops the whole group (WholeEngineGroup). Header ids in the hidden
// set remove nothing, while 4002 in the same set is still dropped (HeaderIdsInTheSet).
INSTANTIATE_TEST_SUITE_P(
    CurveTree, CurveTreeHidden,
    ::testing::Values(HiddenCase{"NothingHidden", {}, {kDriving, kEngine, kVehicle}},
                      HiddenCase{"WholeEngineGroup", {3001, 3002}, {kDriving, kVehicle}},
                      HiddenCase{
                          "EveryHideableItem",
                          {2001, 2003, 2004, 2005, 3001, 3002, 4001, 4002, 4003, 4004, 4005, 2002},
                          {{1000, 2002}}},
                      HiddenCase{"HeaderIdsInTheSet",
                                 {1000, 1001, 1002, 4002},
                                 {kDriving, kEngine, {1002, 4001, 4003, 4004, 4005}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClickCase {
    int id;
    int chart;
    int item;  // what the template chart is told, 0 for none
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.id;
}

class CurveTreeClicks : public CurveTree, public ::testing::WithParamInterface<ClickCase> {};

// Maps a row id to its header by its thousands: below 3000 gives 1000, below 4000 gives 1001,
// anything else gives 1002. For example, 3002 gives 1001.
int HeaderOf(int id) {
    return id < 3000 ? 1000 : id < 4000 ? 1001 : 1002;
}

// The header click opens the row's group, so the row is laid out before ClickRow asserts that its
// rect is not empty.
TEST_P(CurveTreeClicks, ARowShowsItsChart) {
    auto tree = MakeTree();
    ClickRow(*tree, 1000);  // off the speed entry, so that every row is a change
    ClickRow(*tree, HeaderOf(GetParam().id));
    EXPECT_TRUE(m_owner.calls.empty()) << "headers select nothing";
    ClickRow(*tree, GetParam().id);
    ASSERT_EQ(m_owner.calls.size(), 1u);
    EXPECT_EQ(m_owner.calls[0], std::make_pair(GetParam().chart, GetParam().item));
    EXPECT_EQ(tree->SelectedId(), GetParam().id);
}

// Rows 2002, 2005 and 2003 each show a chart of their own (0, 1 and 2) with no template item.
// Every other row shows chart 3 and passes its own id as the item, so 3001 gives (3, 3001).
INSTANTIATE_TEST_SUITE_P(CurveTree, CurveTreeClicks,
                         ::testing::Values(ClickCase{2002, 0, 0}, ClickCase{2005, 1, 0},
                                           ClickCase{2003, 2, 0}, ClickCase{2004, 3, 2004},
                                           ClickCase{2001, 3, 2001}, ClickCase{3001, 3, 3001},
                                           ClickCase{3002, 3, 3002}, ClickCase{4001, 3, 4001},
                                           ClickCase{4005, 3, 4005}),
                         [](const auto& info) { return "Item" + std::to_string(info.param.id); });

// Opening group 1 closes group 0, and clicking an open header keeps it open. A click at y 190 in a
// tree 200 high hits no row and leaves the header 1001 selected.
TEST_F(CurveTree, OneGroupIsOpenAfterClicksAndAnOpenHeaderStaysOpen) {
    auto tree = MakeTree();
    ClickRow(*tree, 1001);
    EXPECT_EQ(tree->Groups()[0][0].open, 0);
    EXPECT_EQ(tree->Groups()[1][0].open, 1);
    EXPECT_TRUE(tree->Groups()[0][1].rect.isEmpty()) << "closed rows cannot be hit";
    ClickRow(*tree, 1001);
    EXPECT_EQ(tree->Groups()[1][0].open, 1);
    QTest::mouseClick(tree.get(), Qt::LeftButton, {}, QPoint(90, 190));  // below every row
    EXPECT_EQ(tree->SelectedId(), 1001);
}

// The choice is kept by id, not by position. After 4001 is hidden, 4003 moves up a row yet stays
// chosen, its group stays open and the owner is told (3, 4003) again. Once 4003 is hidden too,
// selection falls back to 2002 and the owner is told (0, 0).
TEST_F(CurveTree, RebuildKeepsTheChosenItemWhenAnItemAboveIsHidden) {
    auto tree = MakeTree();
    ClickRow(*tree, 1002);
    ClickRow(*tree, 4003);
    m_owner.calls.clear();
    m_setting->HideStatusItem(4001);
    tree->Rebuild();
    EXPECT_EQ(tree->SelectedId(), 4003);
    EXPECT_EQ(tree->Groups()[0][0].open, 0);
    EXPECT_EQ(tree->Groups()[2][0].open, 1);
    EXPECT_EQ(m_owner.calls, (std::vector<std::pair<int, int>>{{3, 4003}}));

    m_owner.calls.clear();
    m_setting->HideStatusItem(4003);
    tree->Rebuild();
    EXPECT_EQ(tree->SelectedId(), 2002) << "the chosen item is gone: the first entry";
    EXPECT_EQ(tree->Groups()[0][0].open, 1);
    EXPECT_EQ(m_owner.calls, (std::vector<std::pair<int, int>>{{0, 0}}));

    m_owner.calls.clear();
    tree->Rebuild();
    EXPECT_TRUE(m_owner.calls.empty()) << "speed stays chosen, nothing to tell";
}

// The expected heights are the client height divided by 8 with a cap of 20: 80 gives 10, 159 gives
// 19, 160 and above give 20. The header of group 1 is at 6 rows because group 0 holds a header and
// five rows.
TEST_F(CurveTree, RowHeightFollowsTheClientHeight) {
    const std::pair<int, int> cases[] = {{80, 10}, {159, 19}, {160, 20}, {161, 20}, {400, 20}};
    for (const auto& [client, row] : cases) {
        EXPECT_EQ(CWndTree::RowHeight(client), row) << client;
        auto tree = MakeTree(client);
        EXPECT_EQ(tree->Groups()[0][1].rect, QRect(0, row, 180, row)) << client;
        EXPECT_EQ(tree->Groups()[1][0].rect, QRect(0, 6 * row, 180, row)) << client;
    }
}

// qWaitFor runs the event loop until the mouse move has reached the tree. The point at y 195 lies
// below every row, so nothing is hovered and the position is {-1, -1}.
TEST_F(CurveTree, HoverFollowsTheMouse) {
    auto tree = MakeTree();
    QTest::mouseMove(tree.get(), tree->Groups()[0][2].rect.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->Hovered() == CWndTree::Position{0, 2}; }));
    QTest::mouseMove(tree.get(), QPoint(90, 195));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->Hovered() == CWndTree::Position{-1, -1}; }));
}

// Samples one pixel inside the selected row (group 0, row 1) and one inside the next row. The
// selected pixel must be clearly blue and the other one near white.
TEST_F(CurveTree, OnlyTheSelectedRowHasABackground) {
    auto tree = MakeTree();
    const QImage image = tree->grab().toImage();
    const QColor selected = image.pixelColor(90, tree->Groups()[0][1].rect.top() + 10);
    const QColor other = image.pixelColor(150, tree->Groups()[0][2].rect.top() + 10);
    EXPECT_GT(selected.blue(), selected.red() + 40) << "blue selection";
    EXPECT_GT(other.red(), 220);
    EXPECT_GT(other.green(), 220);
}

}  // namespace
