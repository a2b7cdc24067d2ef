// The title bar: its menu by who is logged in, the tabs, the window buttons, dragging, the
// title's place, and the bottom strip.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "CxTressloButton.h"
#include "DlgBottom.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "GlobalFont.h"
#include "Language.h"
#include "PathManager.h"
#include "PrivateMessages.h"
#include "TestSupport.h"
#include "UserMgr.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// Looks up a string of the loaded language by its number, so the expectations follow whatever
// language the test settings load instead of fixed text.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// Each test gets a fresh settings home, no user manager, a shown 600x400 main window and a 600x60
// title bar at its top left; TearDown unregisters the config dialog runner and releases the
// singletons so neither a runner nor a logged-in user carries into the next test.
class TitleBar : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded before the title bar is made, so its construction sees this test's settings.
        LoadTestSettings(m_home);
        // Drops any user manager left from before, so nobody is logged in when a test starts.
        CUserMgr::Release();
        m_main.resize(600, 400);
        m_top = new CDlgTop(&m_main);
        m_top->setGeometry(0, 0, 600, 60);
        m_main.show();
        // Clicks, mapped points and the mask checks below need the window really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main));
    }
    void TearDown() override {
        // An empty runner unregisters the config dialog; AcceptedSettingsAreSignalled relies on
        // starting with none.
        CDlgTop::SetDialogRunner(CDlgTop::ID_MENU_CONFIG, {});
        CUserMgr::Release();
        CSetting::Release();
    }

    TempDir m_home;
    QWidget m_main;
    CDlgTop* m_top = nullptr;
};

// One menu expectation: the user to log in and the data value of each menu action from top to
// bottom; name labels the instance.
struct MenuCase {
    const char* name;
    QString user;
    std::vector<int> commands;  // 0 for a separator
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.name;
}

class TitleBarMenu : public TitleBar, public ::testing::WithParamInterface<MenuCase> {};

// The menu is flattened to action data values, 0 for separators. Only the lowercase "admin" case
// has the extra command after the first, so "Admin", an empty user and "driver" all get the same
// shorter menu and the check is case-sensitive. The last item's text is string 10201, a space and
// the window title.
TEST_P(TitleBarMenu, OffersUserManagementToTheAdministratorOnly) {
    CUserMgr::Instance()->SetCurrentUser(GetParam().user);
    QMenu menu;
    m_top->BuildSystemMenu(&menu);
    std::vector<int> commands;
    for (const QAction* action : menu.actions())
        commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(commands, GetParam().commands);
    EXPECT_EQ(menu.actions().front()->text(), Text(10602));
    EXPECT_EQ(menu.actions().back()->text(), Text(10201) + QLatin1Char(' ') + m_top->GetTitle());
}

// The generator names each instance after its case, e.g.
// TitleBar/TitleBarMenu.OffersUserManagementToTheAdministratorOnly/AdminInCapitals.
INSTANTIATE_TEST_SUITE_P(
    TitleBar, TitleBarMenu,
    ::testing::Values(MenuCase{"Administrator", "admin", {32786, 32788, 0, 32824, 0, 32787}},
                      MenuCase{"NobodyLoggedIn", "", {32786, 0, 32824, 0, 32787}},
                      MenuCase{"AdminInCapitals", "Admin", {32786, 0, 32824, 0, 32787}},
                      MenuCase{"OtherUser", "driver", {32786, 0, 32824, 0, 32787}}),
    [](const auto& info) { return std::string(info.param.name); });

// A click checks the clicked tab and unchecks the other, and each click posts WM_SWITCH_PANEL to
// the main dialog's receiver; the ids arrive in click order, video's first.
TEST_F(TitleBar, TabsLatchAndPostTheirIds) {
    std::vector<uintptr_t> posted;
    CMessageReceiver mainDialog(
        [&](CMessageEvent& m) {
            if (m.Message() == WM_SWITCH_PANEL)
                posted.push_back(m.WParam());
        },
        kReceiverMainDialog);
    // If the receiver held another id the posts would miss it and an empty list would prove
    // nothing.
    ASSERT_EQ(mainDialog.Id(), static_cast<uintptr_t>(kReceiverMainDialog));
    QTest::mouseClick(m_top->Button(CDlgTop::IDC_BTN_VIDEO), Qt::LeftButton);
    EXPECT_EQ(m_top->Button(CDlgTop::IDC_BTN_VIDEO)->GetCheck(), 1);
    EXPECT_EQ(m_top->Button(CDlgTop::IDC_BTN_FILE)->GetCheck(), 0);
    QTest::mouseClick(m_top->Button(CDlgTop::IDC_BTN_FILE), Qt::LeftButton);
    EXPECT_EQ(m_top->Button(CDlgTop::IDC_BTN_VIDEO)->GetCheck(), 0);
    EXPECT_EQ(m_top->Button(CDlgTop::IDC_BTN_FILE)->GetCheck(), 1);
    // The messages are posted, not sent: until this line posted is still empty.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(posted, (std::vector<uintptr_t>{1114, 1113}));
}

// The four 14x14 buttons sit at y 5 and step 19 pixels left from x 582 (582, 563, 544, 525). The
// mask leaves out both top corner pixels but keeps both bottom corners of the 600x60 bar.
TEST_F(TitleBar, ButtonsSitAtTheirPlacesAndOnlyTheTopCornersAreRound) {
    const std::pair<int, QRect> places[] = {{1113, {200, 16, 131, 44}}, {1114, {334, 16, 131, 44}},
                                            {1111, {582, 5, 14, 14}},   {1112, {563, 5, 14, 14}},
                                            {1110, {544, 5, 14, 14}},   {1187, {525, 5, 14, 14}}};
    for (const auto& [id, rect] : places)
        EXPECT_EQ(m_top->Button(id)->geometry(), rect) << id;
    EXPECT_EQ(m_top->Button(1113)->GetDlgCtrlID(), 1113);
    EXPECT_FALSE(m_top->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(m_top->mask().contains(QPoint(599, 0)));
    EXPECT_TRUE(m_top->mask().contains(QPoint(0, 59)));
    EXPECT_TRUE(m_top->mask().contains(QPoint(599, 59)));
    EXPECT_TRUE(m_top->Button(1187)->isVisible()) << "IsShowParamSetting defaults to 1";
}

// At 600 pixels wide the first click maximises and the picture stays the normal one; only once the
// restore has happened does the picture become the max one.
TEST_F(TitleBar, RepositionMaximisesThenRestoresWithItsPictures) {
    EXPECT_EQ(m_top->RepositionPicture(), QStringLiteral("top_tag_btn_reposition_normal.jpg"));
    QTest::mouseClick(m_top->Button(CDlgTop::IDC_BTN_REPOSITION), Qt::LeftButton);
    EXPECT_TRUE(m_main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(m_top->RepositionPicture(), QStringLiteral("top_tag_btn_reposition_normal.jpg"));
    // As wide as the screen's available area: the button restores.
    m_main.resize(m_main.screen()->availableGeometry().width(), 500);
    QTest::mouseClick(m_top->Button(CDlgTop::IDC_BTN_REPOSITION), Qt::LeftButton);
    EXPECT_FALSE(m_main.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(m_top->RepositionPicture(), QStringLiteral("top_tag_btn_reposition_max.jpg"));
}

// BeginDrag answers whether a drag starts; it is refused once the window is as wide as the
// screen's available area.
TEST_F(TitleBar, DragsOnlyWhileNarrowerThanTheScreen) {
    const QPoint press = m_top->mapToGlobal(QPoint(300, 30));
    EXPECT_TRUE(m_top->BeginDrag(press));
    // Sent straight to the title bar so the first drag ends before the second try; local 300,30
    // and the same global point as the press.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(300, 30), QPointF(press),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_top, &release);
    m_main.resize(m_main.screen()->availableGeometry().width(), 500);
    EXPECT_FALSE(m_top->BeginDrag(press));
}

// The short title is centred in the box: a text 20 pixels high would start at 10 + (48 - 20) / 2 =
// 24. The long one wraps to at least two lines and starts at the box top.
TEST_F(TitleBar, ShortTitleIsCentredAndLongOneWrapped) {
    const QFont& font = CGlobalFont::Instance().GetBigBoldFont();
    const QRect box(17, 10, 178, 48);
    const QRect shortText = CDlgTop::TitleTextRect(font, QStringLiteral("Korvane"), box);
    EXPECT_LT(shortText.height(), box.height());
    EXPECT_EQ(shortText.top(), box.top() + (box.height() - shortText.height()) / 2);
    const QRect longText = CDlgTop::TitleTextRect(
        font, QStringLiteral("Korvane vehicle recording player of the fleet office"), box);
    EXPECT_GE(longText.height(), 2 * QFontMetrics(font).height()) << "wrapped";
    EXPECT_EQ(longText.top(), box.top());
    // The box ends 5 pixels left of the file tab and starts after the logo.
    EXPECT_EQ(m_top->TitleBox().right() + 1, 195);
    EXPECT_EQ(m_top->TitleBox().left(), m_top->LogoRect().right() + 2);
}

// F1 and Return leave the main window shown after events are processed; Escape closes it, maybe
// later from the event loop, hence the wait of up to 5 seconds.
TEST_F(TitleBar, EscapeClosesTheMainWindowAndF1DoesNothing) {
    m_top->setFocus();
    QTest::keyClick(m_top, Qt::Key_F1);
    QTest::keyClick(m_top, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_main.isVisible());
    QTest::keyClick(m_top, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_main.isVisible(); }, 5000));
}

// The status setup dialog is made on the first command and reused on the next (same pointer),
// shown again after accept hid it; its statusItemsChanged is relayed once as the title bar's own
// signal.
TEST_F(TitleBar, StatusSetupIsMadeOnceAndPassesItsNotice) {
    QSignalSpy changed(m_top, &CDlgTop::statusItemsChanged);
    m_top->OnCommand(CDlgTop::ID_MENU_STATUS_SETUP);
    CDlgStautsWndSetup* setup = m_top->StatusSetup();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isVisible());
    setup->accept();
    EXPECT_FALSE(setup->isVisible());
    m_top->OnCommand(CDlgTop::ID_MENU_STATUS_SETUP);
    EXPECT_EQ(m_top->StatusSetup(), setup);
    EXPECT_TRUE(setup->isVisible());
    emit setup->statusItemsChanged();
    EXPECT_EQ(changed.count(), 1);
}

// The runner gets the parent widget and returns the dialog's answer; only 1 emits openSettings, 2
// does not. The lambda reads answer by reference, so changing it changes the next run.
TEST_F(TitleBar, AcceptedSettingsAreSignalled) {
    QSignalSpy settings(m_top, &CDlgTop::openSettings);
    m_top->OnCommand(CDlgTop::ID_MENU_CONFIG);  // no dialog registered: nothing
    int answer = 2;
    CDlgTop::SetDialogRunner(CDlgTop::ID_MENU_CONFIG, [&](QWidget*) { return answer; });
    m_top->OnCommand(CDlgTop::ID_MENU_CONFIG);
    EXPECT_EQ(settings.count(), 0) << "cancelled";
    answer = 1;
    m_top->OnCommand(CDlgTop::ID_MENU_CONFIG);
    EXPECT_EQ(settings.count(), 1);
}

// The handler returns 1 for each box and is cleared before the check so later code gets default
// boxes; a non-administrator gets exactly one box, string 93103.
TEST_F(TitleBar, UserListRefusesWhenNotAdministrator) {
    CUserMgr::Instance()->SetCurrentUser(QStringLiteral("driver"));
    std::vector<QString> boxes;
    SetMessageBoxHandler([&](const QString& text, unsigned, QWidget*) {
        boxes.push_back(text);
        return 1;
    });
    m_top->OnCommand(CDlgTop::ID_MENU_USERS);
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, std::vector<QString>{Text(93103)});
}

// Grabs the 200x20 strip: the red channel at the middle column falls from about 0xE3 (227) on the
// top row to 0xB1 (177) on the bottom one, within 3 for rounding.
TEST(BottomStrip, PaintsItsGradient) {
    CDlgBottom bottom;
    bottom.resize(200, 20);
    const QImage image = bottom.grab().toImage();
    EXPECT_NEAR(image.pixelColor(100, 0).red(), 0xE3, 3);
    EXPECT_NEAR(image.pixelColor(100, 19).red(), 0xB1, 3);
}

}  // namespace
