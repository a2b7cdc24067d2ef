// The curve dialog: one chart at a time, picked by index, by the tree or by the chart
// buttons' commands; the layout of charts and tree; the painted frame.

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "CurveTestSupport.h"
#include "CxTressloButton.h"
#include "DlgCurve.h"
#include "WndCurveTemplate.h"

namespace {

// Each test gets a new dialog, sized 800 by 180 and shown in SetUp so that isVisible and geometry
// report real widget state. m_home is declared before m_dialog, so it is built first and destroyed
// after the dialog.
class CurveDialog : public testing::Test {
protected:
    void SetUp() override {
        m_dialog = std::make_unique<CDlgCurve>();
        m_dialog->resize(800, 180);
        m_dialog->show();
    }
    // The index of every visible chart.
    std::vector<int> VisibleCharts() const {
        // Indices are collected in ascending order, so one shown chart compares equal to a
        // one-element vector, and two shown charts fail every check that uses this.
        std::vector<int> shown;
        for (int i = 0; i < CDlgCurve::kChartCount; ++i)
            if (m_dialog->GetCurve(i)->isVisible())
                shown.push_back(i);
        return shown;
    }
    // Finds the row with this id in any group and clicks its centre. A row with an empty
    // rectangle, or an id found in no group, fails the test; as gtest assertions these return only
    // from this helper, so the calling test runs on.
    void ClickTreeRow(int id) {
        CWndTree* tree = m_dialog->GetTree();
        for (const auto& group : tree->Groups())
            for (const TreeEntry& row : group)
                if (row.id == id) {
                    ASSERT_FALSE(row.rect.isEmpty()) << id << " is not laid out";
                    QTest::mouseClick(tree, Qt::LeftButton, {}, row.rect.center());
                    return;
                }
        FAIL() << id << " is not in the tree";
    }

    curvetest::ChartHome m_home;
    std::unique_ptr<CDlgCurve> m_dialog;
};

// GetCurve hands back null for -1 and for 4, one past the template chart's index 3.
TEST_F(CurveDialog, StartsWithTheSpeedChartAndHiddenButtons) {
    EXPECT_EQ(m_dialog->GetShownCurve(), CDlgCurve::kSpeed);
    EXPECT_EQ(VisibleCharts(), std::vector<int>{CDlgCurve::kSpeed});
    for (int id : {1132, 1133, 1135}) {
        ASSERT_NE(m_dialog->GetButton(id), nullptr) << id;
        EXPECT_FALSE(m_dialog->GetButton(id)->isVisible()) << id;
    }
    EXPECT_TRUE(m_dialog->GetTree()->isVisible());
    EXPECT_EQ(m_dialog->GetCurve(4), nullptr);
    EXPECT_EQ(m_dialog->GetCurve(-1), nullptr);
}

// The calls are passed to ShowCurve in order; shown is the one chart expected to be visible
// afterwards.
struct ShowCase {
    const char* name;
    std::vector<int> calls;
    int shown;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

class CurveDialogShow : public CurveDialog, public testing::WithParamInterface<ShowCase> {};

// An index outside the charts leaves the previous choice standing: for {2, 4} the 2 takes effect
// and the 4 is dropped, so the sensor chart stays.
TEST_P(CurveDialogShow, OnlyTheLastValidChartShows) {
    for (int index : GetParam().calls)
        m_dialog->ShowCurve(index);
    EXPECT_EQ(m_dialog->GetShownCurve(), GetParam().shown);
    EXPECT_EQ(VisibleCharts(), std::vector<int>{GetParam().shown});
}

INSTANTIATE_TEST_SUITE_P(
    CurveDialog, CurveDialogShow,
    testing::Values(ShowCase{"Speed", {0}, 0}, ShowCase{"InputsAndOutputs", {1}, 1},
                    ShowCase{"Sensor", {2}, 2}, ShowCase{"Template", {3}, 3},
                    ShowCase{"TheSameTwice", {2, 2}, 2}, ShowCase{"BackToSpeed", {3, 0}, 0},
                    ShowCase{"NegativeIgnored", {1, -1}, 1}, ShowCase{"FourIgnored", {2, 4}, 2},
                    ShowCase{"FarOutIgnored", {3, 1000}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct CommandCase {
    int command;
    int shown;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << "command " << c.command;
}

class CurveDialogCommands : public CurveDialog, public testing::WithParamInterface<CommandCase> {};

// Starting from the template chart, commands 1132, 1133 and 1135 each move away from it, to charts
// 0, 1 and 2; command 0 expects chart 3 to remain.
TEST_P(CurveDialogCommands, AButtonCommandShowsItsChart) {
    m_dialog->ShowCurve(CDlgCurve::kTemplate);
    m_dialog->OnCommand(GetParam().command);
    EXPECT_EQ(VisibleCharts(), std::vector<int>{GetParam().shown});
}

INSTANTIATE_TEST_SUITE_P(CurveDialog, CurveDialogCommands,
                         testing::Values(CommandCase{1132, 0}, CommandCase{1133, 1},
                                         CommandCase{1135, 2}, CommandCase{1134, 3},
                                         CommandCase{0, 3}),
                         [](const auto& info) {
                             // The case names are built from the command number, as Command1132,
                             // Command0 and so on.
                             return "Command" + std::to_string(info.param.command);
                         });

// Rows 1001 and 1000 are clicked before rows 3002 and 2003, and the helper clicks only a row with
// a non-empty rectangle. A template row both shows the template chart and sets its item, while row
// 2003 leaves the item at 3002.
TEST_F(CurveDialog, TheTreePicksTheChartAndTheTemplateItem) {
    ClickTreeRow(1000);  // the driving group's header: nothing changes
    EXPECT_EQ(VisibleCharts(), std::vector<int>{CDlgCurve::kSpeed});
    ClickTreeRow(2005);
    EXPECT_EQ(VisibleCharts(), std::vector<int>{CDlgCurve::kIO});
    ClickTreeRow(1001);
    ClickTreeRow(3002);
    EXPECT_EQ(VisibleCharts(), std::vector<int>{CDlgCurve::kTemplate});
    EXPECT_EQ(m_dialog->GetTemplateCurve()->GetItem(), 3002);
    ClickTreeRow(1000);
    ClickTreeRow(2003);
    EXPECT_EQ(VisibleCharts(), std::vector<int>{CDlgCurve::kSensor});
    EXPECT_EQ(m_dialog->GetTemplateCurve()->GetItem(), 3002) << "only template rows set it";
}

TEST_F(CurveDialog, ChartsAndTreeFollowTheSize) {
    for (const QSize size : {QSize(800, 180), QSize(1200, 260)}) {
        m_dialog->resize(size);
        // At 800 by 180 every chart is QRect(204, 2, 592, 176) and the tree is QRect(14, 10, 180,
        // 160). All charts share one rectangle whether shown or not.
        const QRect chart(204, 2, size.width() - 4 - 204, size.height() - 4);
        for (int i = 0; i < CDlgCurve::kChartCount; ++i)
            EXPECT_EQ(m_dialog->GetCurve(i)->geometry(), chart) << i;
        EXPECT_EQ(m_dialog->GetTree()->geometry(), QRect(14, 10, 180, size.height() - 20));
    }
}

// The probes check white at the band's top and a red channel of 0xE8 to 0xEA near its bottom, a
// separator at x 200 between tree and charts, 0xE6 grey in the top-left and bottom-right corners,
// and a 0x7F outline on the top edge.
TEST_F(CurveDialog, PaintsTheShadedTreeBandTheSeparatorAndTheFrame) {
    const QImage image = m_dialog->grab().toImage();
    const int bottom = image.height() - 1;
    EXPECT_EQ(image.pixelColor(5, 3), QColor(255, 255, 255)) << "band top";
    EXPECT_LE(image.pixelColor(5, bottom - 2).red(), 0xEA) << "band bottom";
    EXPECT_GE(image.pixelColor(5, bottom - 2).red(), 0xE8) << "band bottom";
    const QColor separator = image.pixelColor(200, 90);
    EXPECT_GE(separator.red(), 0x7A);
    EXPECT_LE(separator.red(), 0x80);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0xE6, 0xE6, 0xE6)) << "corner mark";
    EXPECT_EQ(image.pixelColor(image.width() - 1, bottom), QColor(0xE6, 0xE6, 0xE6));
    EXPECT_EQ(image.pixelColor(100, 0), QColor(0x7F, 0x7F, 0x7F)) << "outline";
}

}  // namespace
