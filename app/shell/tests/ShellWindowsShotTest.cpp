// Screenshots of the shell's windows under Xvfb: the title bar with its menu, the user
// dialogs and the status-window setup.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "DGTreeCtrl.h"
#include "DlgBottom.h"
#include "DlgStautsWndSetup.h"
#include "DlgTop.h"
#include "DlgUserInfo.h"
#include "DlgUserMgr.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "UserMgr.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::SaveTestShot;
using testsupport::TempDir;

// Each test loads test settings into a fresh temporary home and points the path manager at the
// binary folder. The user manager singleton is released before and after each test, so no current
// user carries over between tests. TearDown also puts back the default data root and releases the
// settings singleton.
class ShellShots : public ::testing::Test {
protected:
    void SetUp() override {
        LoadTestSettings(m_home);
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        // Released here so that the first Instance() call inside a test builds the manager under
        // the test settings just loaded.
        CUserMgr::Release();
    }
    void TearDown() override {
        CUserMgr::Release();
        CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
        CSetting::Release();
    }
    TempDir m_home;
};

TEST_F(ShellShots, TitleBarWithItsMenu) {
    CUserMgr::Instance()->SetCurrentUser(QStringLiteral("admin"));
    QWidget main;
    main.setWindowFlag(Qt::FramelessWindowHint);
    main.resize(1000, 140);
    CDlgTop top(&main);
    top.setGeometry(0, 0, 1000, 60);
    CDlgBottom bottom(&main);
    bottom.setGeometry(0, 120, 1000, 20);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_FALSE(SaveTestShot(&main, QStringLiteral("title-bar")).isEmpty());

    // The menu is parented to the title bar and filled by the title bar's own BuildSystemMenu, so
    // the shot shows exactly the items the bar offers, popped up near the bar's right end.
    QMenu menu(&top);
    top.BuildSystemMenu(&menu);
    menu.popup(main.mapToGlobal(QPoint(800, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_FALSE(SaveTestShot(&menu, QStringLiteral("title-bar-menu")).isEmpty());
    menu.close();
}

TEST_F(ShellShots, UserDialogs) {
    CUserMgr users(QString::fromStdString(m_home.file("users.ini")));
    for (const char* name : {"admin", "driver", "Office"})
        ASSERT_TRUE(users.SetUser(QString::fromLatin1(name), QStringLiteral("pw")));
    users.SetCurrentUser(QStringLiteral("admin"));
    CDlgUserMgr list(nullptr, &users);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The list gets focus, then a repaint and an event pass, so the shot shows the focused list as
    // drawn and not the state before the first paint.
    list.List()->setFocus();
    list.repaint();
    QCoreApplication::processEvents();
    ASSERT_FALSE(SaveTestShot(&list, QStringLiteral("user-list")).isEmpty());

    CDlgUserInfo editor(nullptr, &users);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // Typing through QTest sends real key events into each edit, so the shot shows the editor
    // filled as a user would leave it.
    QTest::keyClicks(editor.NameEdit(), QStringLiteral("dispatcher"));
    QTest::keyClicks(editor.PasswordEdit(), QStringLiteral("secret"));
    QTest::keyClicks(editor.ConfirmEdit(), QStringLiteral("secret"));
    editor.repaint();
    QCoreApplication::processEvents();
    ASSERT_FALSE(SaveTestShot(&editor, QStringLiteral("user-editor")).isEmpty());
}

TEST_F(ShellShots, StatusSetup) {
    // Two status items are hidden before the dialog is built, so the setup tree it reads from the
    // settings already holds hidden entries when shown.
    CSetting::Instance()->HideStatusItem(3002);
    CSetting::Instance()->HideStatusItem(4004);
    CDlgStautsWndSetup setup;
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    // Selecting the item found by FindItem(2003) makes the shot include a current item in the
    // tree.
    setup.Tree()->setCurrentItem(setup.FindItem(2003));
    ASSERT_FALSE(SaveTestShot(&setup, QStringLiteral("status-setup")).isEmpty());
}

}  // namespace
