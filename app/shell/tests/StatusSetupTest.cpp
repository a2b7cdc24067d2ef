// The status-window setup: start states from the hidden-item set, and each change of an item
// or a group going into the set with one notice to the owner.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>
#include <set>
#include <string>

#include "CxButton.h"
#include "DGTreeCtrl.h"
#include "DlgStautsWndSetup.h"
#include "Language.h"
#include "PathManager.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// Gives each test its own settings under a fresh temporary home. The last test expects an empty
// hidden set without hiding anything, so fresh settings start with no hidden items.
class StatusSetup : public ::testing::Test {
protected:
    void SetUp() override { m_setting = LoadTestSettings(m_home); }
    // Releases the settings singleton so the next test's LoadTestSettings builds new settings
    // rather than reusing this test's hidden set.
    void TearDown() override { CSetting::Release(); }

    // Clicks the item's state icon with the mouse, so the change goes through the tree's own click
    // handling and not through a direct state call. The tree scrolls to the item first so its icon
    // rectangle lies inside the viewport. The ASSERT ends only this helper, not the calling test.
    void ClickBox(CDlgStautsWndSetup& dialog, int id) {
        QTreeWidgetItem* item = dialog.FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        dialog.Tree()->scrollToItem(item);
        const QRect box = dialog.Tree()->StateIconRect(item);
        QTest::mouseClick(dialog.Tree()->viewport(), Qt::LeftButton, {}, box.center());
    }

    TempDir m_home;
    CSetting* m_setting = nullptr;
};

TEST_F(StatusSetup, StartStatesFollowTheHiddenSet) {
    m_setting->HideStatusItem(4003);
    m_setting->HideStatusItem(3001);
    m_setting->HideStatusItem(2002);  // never counts as hidden
    CDlgStautsWndSetup dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), CLanguage::Instance()->GetString(10330));
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 3);
    // Pairs of item and expected check index: 1 for a hidden item, 3 for a shown one. The three
    // groups (1000, 1001, 1002) and the speed item 2002 all read 0, though 2002 was hidden above.
    const std::pair<int, int> expected[] = {{1000, 0}, {2002, 0}, {2003, 3}, {2004, 3}, {2005, 3},
                                            {2001, 3}, {1001, 0}, {3001, 1}, {3002, 3}, {1002, 0},
                                            {4001, 3}, {4002, 3}, {4003, 1}, {4004, 3}, {4005, 3}};
    for (const auto& [id, index] : expected) {
        QTreeWidgetItem* item = dialog.FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(CDGTreeCtrl::GetCheckIndex(item), index) << id;
    }
    // Item 2005's first column reads "IO".
    EXPECT_EQ(dialog.FindItem(2005)->text(0), QStringLiteral("IO"));
    EXPECT_TRUE(dialog.FindItem(1002)->isExpanded());
}

// One row of the parameterised test. hiddenAfter is the whole expected set, not only the change.
struct SetupCase {
    const char* name;
    std::set<int> hiddenBefore;
    int id;     // the item clicked, or the group whose state the program sets
    int index;  // for a group: the index set
    std::set<int> hiddenAfter;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const SetupCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusSetupCases : public StatusSetup, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(StatusSetupCases, ChangesTheSetAndTellsTheOwnerOnce) {
    const SetupCase& c = GetParam();
    for (int id : c.hiddenBefore)
        m_setting->HideStatusItem(id);
    CDlgStautsWndSetup dialog;
    dialog.show();
    QSignalSpy notices(&dialog, &CDlgStautsWndSetup::statusItemsChanged);
    // Ids below 2000 are groups, which get no click here: their state is set with the index
    // shifted into bits 12 to 15 under mask 0xF000, so index 1 becomes 0x1000. Items are clicked.
    if (c.id < 2000)
        dialog.Tree()->SetCheckState(dialog.FindItem(c.id), static_cast<uint32_t>(c.index) << 12,
                                     0xF000, true);
    else
        ClickBox(dialog, c.id);
    EXPECT_EQ(m_setting->GetHiddenStatusItems(), c.hiddenAfter);
    // Exactly one notice per change, whether the change came from a group or from a single box.
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(dialog.Tree()->currentItem(), dialog.FindItem(c.id));
}

// Hiding group 1000 adds 2001, 2003, 2004 and 2005 but not 2002. Showing group 1001 drops 3001 and
// 3002 and keeps 4001 of group 1002. Index 2, the mixed state, leaves the set as it was.
INSTANTIATE_TEST_SUITE_P(
    StatusSetup, StatusSetupCases,
    ::testing::Values(
        SetupCase{"UncheckItem", {}, 4003, 0, {4003}},
        SetupCase{"CheckItemAgain", {4003, 3001}, 4003, 0, {3001}},
        SetupCase{"UncheckIo", {}, 2005, 0, {2005}},
        SetupCase{"HideDrivingGroup", {}, 1000, 1, {2001, 2003, 2004, 2005}},
        SetupCase{"ShowEngineGroup", {3001, 3002, 4001}, 1001, 3, {4001}},
        SetupCase{"HideVehicleGroup", {2003}, 1002, 1, {2003, 4001, 4002, 4003, 4004, 4005}},
        SetupCase{"PartialGroupChangesNothing", {3001}, 1001, 2, {3001}}),
    [](const auto& info) { return std::string(info.param.name); });

// A click where item 2002's box would be sends no notice and hides nothing. OK then only closes
// the window.
TEST_F(StatusSetup, SpeedHasNoBoxAndOkOnlyHides) {
    CDlgStautsWndSetup dialog;
    dialog.show();
    QSignalSpy notices(&dialog, &CDlgStautsWndSetup::statusItemsChanged);
    ClickBox(dialog, 2002);
    EXPECT_EQ(notices.count(), 0);
    EXPECT_TRUE(m_setting->GetHiddenStatusItems().empty());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
