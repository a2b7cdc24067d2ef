// The file panel: its layout by the two settings, the messages it passes between its
// children and the main dialog, and the file list page's rows, tabs and buttons.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableWidget>
#include <QTest>
#include <string>
#include <vector>

#include "CxTressloButton.h"
#include "DlgFileList.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "IniFile.h"
#include "MessageInbox.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"
#include "WndCalendar.h"

namespace {

using Seen = MessageInbox::Seen;
using Messages = std::vector<Seen>;

// Fixture that builds a CDlgPanelFile at 1000 x 600 over a temporary settings home. m_main
// collects what the panel posts to the main dialog. Post() sends the panel a WM_FILETYPE_NOTIFY
// with the given codes.
class FilePanel : public testing::Test {
protected:
    void SetUp() override { LoadTestSettings(m_home); }
    void TearDown() override {
        // The panel is destroyed before the settings singleton is released.
        m_panel.reset();
        CSetting::Release();
    }
    void SetSetting(const char* key, int value) {
        // Both layout settings live in the VIDEO section.
        IniFile::WriteString(CSetting::Instance()->GetSettingsFilePath().toStdString(), "VIDEO",
                             key, std::to_string(value));
    }
    void Make() {
        m_panel = std::make_unique<CDlgPanelFile>();
        m_panel->resize(1000, 600);
        m_panel->show();
        // Lets queued layout and messages settle before Take() drops the startup messages, so each
        // test starts from an empty inbox.
        QCoreApplication::processEvents();
        m_main.Take();
    }
    void Post(int wParam, int lParam) {
        // Tests read m_main right after posting, without running the event loop.
        PostMessageTo(kReceiverFilePanel, WM_FILETYPE_NOTIFY, static_cast<uintptr_t>(wParam),
                      lParam);
    }
    // isVisibleTo checks visibility relative to the panel, so the result doesn't depend on the
    // window's own state.
    bool PreviewShown() const { return m_panel->GetPreviewPage()->isVisibleTo(m_panel.get()); }
    bool ListShown() const { return m_panel->GetFileListPage()->isVisibleTo(m_panel.get()); }

    testsupport::TempDir m_home;
    MessageInbox m_main{kReceiverMainDialog};
    std::unique_ptr<CDlgPanelFile> m_panel;
};

// The two settings and the expected geometries, each a QRect(x, y, width, height).
struct LayoutCase {
    const char* name;
    int showAlarmType;
    int showTimeChannel;
    // Both pages share content; they always occupy the same rect.
    QRect calendar, fileType, content, bar;
    bool barShown;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}
class FilePanelLayout : public FilePanel, public testing::WithParamInterface<LayoutCase> {};
// Traced for the first case: content starts under the 114-high strip at 5 + 114 = 119 and ends at
// 474. The bar starts at 476 and ends at 596, four pixels short of the bottom.
TEST_P(FilePanelLayout, PlacesTheChildren) {
    const LayoutCase& c = GetParam();
    SetSetting("ShowAlarmType", c.showAlarmType);
    SetSetting("ShowTimeChannel", c.showTimeChannel);
    Make();
    EXPECT_EQ(m_panel->GetCalendar()->geometry(), c.calendar);
    EXPECT_EQ(m_panel->GetFileType()->geometry(), c.fileType);
    EXPECT_EQ(m_panel->GetPreviewPage()->geometry(), c.content);
    EXPECT_EQ(m_panel->GetFileListPage()->geometry(), c.content);
    // The bar keeps its place even when it is hidden.
    EXPECT_EQ(m_panel->GetChannelRecordBar()->geometry(), c.bar);
    EXPECT_EQ(m_panel->GetChannelRecordBar()->isVisibleTo(m_panel.get()), c.barShown);
}
// 1000 x 600: the bar is 120 high (a fifth); the strip 114 with alarm types, else 80.
INSTANTIATE_TEST_SUITE_P(Settings, FilePanelLayout,
                         testing::Values(LayoutCase{"AlarmTypesAndChannelBar",
                                                    1,
                                                    1,
                                                    {3, 5, 172, 469},
                                                    {175, 5, 822, 114},
                                                    {175, 119, 822, 355},
                                                    {3, 476, 994, 120},
                                                    true},
                                         LayoutCase{"ChannelBarOnly",
                                                    0,
                                                    1,
                                                    {3, 5, 172, 469},
                                                    {175, 5, 822, 80},
                                                    {175, 85, 822, 389},
                                                    {3, 476, 994, 120},
                                                    true},
                                         LayoutCase{"AlarmTypesOnly",
                                                    1,
                                                    0,
                                                    {3, 5, 172, 591},
                                                    {175, 5, 822, 114},
                                                    {175, 119, 822, 477},
                                                    {3, 476, 994, 120},
                                                    false},
                                         LayoutCase{"Neither",
                                                    0,
                                                    0,
                                                    {3, 5, 172, 591},
                                                    {175, 5, 822, 80},
                                                    {175, 85, 822, 511},
                                                    {3, 476, 994, 120},
                                                    false}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

// The codes a notification carries, whether the list page ends up shown, and what reaches the main
// dialog.
struct NotifyCase {
    const char* name;
    int wParam;
    int lParam;
    bool listShown;
    Messages toMain;
};
// Test logs name the case rather than dump its bytes.
void PrintTo(const NotifyCase& c, std::ostream* os) {
    *os << c.name;
}
class FileTypeNotify : public FilePanel, public testing::WithParamInterface<NotifyCase> {};
// 1022 switches pages by lParam: 1177 gives the list, 1176 the preview, and any other page leaves
// the preview. 1023 becomes 1027 to the main dialog, and both 1024 and 1025 become 1032; 1026 is
// dropped.
TEST_P(FileTypeNotify, SwitchesPagesOrTellsTheMainDialog) {
    Make();
    // The preview is the starting page.
    ASSERT_TRUE(PreviewShown());
    Post(GetParam().wParam, GetParam().lParam);
    EXPECT_EQ(m_main.Take(), GetParam().toMain);
    EXPECT_EQ(ListShown(), GetParam().listShown);
    EXPECT_EQ(PreviewShown(), !GetParam().listShown);
}
INSTANTIATE_TEST_SUITE_P(
    Messages, FileTypeNotify,
    testing::Values(NotifyCase{"ListPage", 1022, 1177, true, {}},
                    NotifyCase{"PreviewPage", 1022, 1176, false, {}},
                    NotifyCase{"OtherPage", 1022, 1178, false, {}},
                    NotifyCase{"FolderChosen", 1023, 0, false, {{WM_FILE_PANEL_COMMAND, 1027, 0}}},
                    NotifyCase{"Query1024", 1024, 0, false, {{WM_FILE_PANEL_COMMAND, 1032, 0}}},
                    NotifyCase{"Query1025", 1025, 0, false, {{WM_FILE_PANEL_COMMAND, 1032, 0}}},
                    NotifyCase{"Other", 1026, 1177, false, {}}),
    [](const testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.name); });

TEST_F(FilePanel, AnOtherPageAfterTheListKeepsTheList) {
    Make();
    Post(1022, 1177);
    // An unknown page through 1022 leaves the list shown, while ShowPage(0) switches to the
    // preview.
    Post(1022, 0);
    m_main.Take();
    EXPECT_TRUE(ListShown());
    m_panel->ShowPage(0);
    EXPECT_TRUE(PreviewShown());
    EXPECT_FALSE(ListShown());
}

TEST_F(FilePanel, PreviewsDoneAskTheMainDialogToShowThePanel) {
    Make();
    PostMessageTo(kReceiverFilePanel, WM_PREVIEW_UPDATE);
    PostMessageTo(kReceiverFilePanel, WM_CALENDAR_SELECT, 1026, 0);
    PostMessageTo(kReceiverFilePanel, WM_FILETYPE_RESERVED, 1, 2);
    PostMessageTo(kReceiverFilePanel, WM_FILE_PANEL_SIZE);
    // Of the four posts only one message reaches the main dialog, WM_FILE_PANEL_SHOW; the
    // calendar, reserved and size posts send nothing on.
    EXPECT_EQ(m_main.Take(), (Messages{{WM_FILE_PANEL_SHOW, 0, 0}}));
}

TEST_F(FilePanel, AChosenDriveReachesTheMainDialogWithItsFolder) {
    Make();
    CDlgFileType* strip = m_panel->GetFileType();
    // The drive source is swapped after the panel built the strip, so a rebuild has to run before
    // the CARD button exists.
    strip->SetDriveSource([] { return std::vector<LocalDrive>{{"/media/op/CARD", "CARD"}}; });
    int data = 0;
    strip->SetTickSource([] { return 0u; });
    // Arrival at tick 0, then a timer tick at 5000, past the 3000 wait, reads the new list.
    strip->OnDeviceChange(CDlgFileType::kDeviceArrival, &data);
    strip->SetTickSource([] { return 5000u; });
    strip->OnTimer(CDlgFileType::kDriveTimer);
    strip->OnCommand(CDlgFileType::IDC_FOLDER_FIRST);
    // The strip's choice reaches the main dialog through the panel as 1027, and GetFolder() on the
    // panel gives the strip's folder.
    EXPECT_EQ(m_main.Take(), (Messages{{WM_FILE_PANEL_COMMAND, 1027, 0}}));
    EXPECT_EQ(m_panel->GetFolder(), QStringLiteral("/media/op/CARD"));

    // The panel's EnableControls reaches the strip's own controls.
    m_panel->EnableControls(false);
    EXPECT_FALSE(strip->GetControl(CDlgFileType::IDC_QUERY)->isEnabled());
    m_panel->EnableControls(true);
    EXPECT_TRUE(strip->GetControl(CDlgFileType::IDC_QUERY)->isEnabled());
}

TEST_F(FilePanel, HandedOverChildrenTakeTheirPlaces) {
    Make();
    // Created with raw new; the panel takes the preview as its child, so Qt deletes it along with
    // the panel.
    auto* preview = new QWidget;
    auto* bar = new QWidget;
    const QRect content = m_panel->GetPreviewPage()->geometry();
    const QRect barPlace = m_panel->GetChannelRecordBar()->geometry();
    // Each handed-over widget takes the geometry of the one it replaces.
    m_panel->SetPreviewPage(preview);
    m_panel->SetChannelRecordBar(bar);
    EXPECT_EQ(preview->parentWidget(), m_panel.get());
    EXPECT_EQ(preview->geometry(), content);
    EXPECT_EQ(bar->geometry(), barPlace);
    EXPECT_TRUE(preview->isVisibleTo(m_panel.get()));
}

// A panel first laid out narrow (the main window before it took its size) wraps the strip's
// rows; once wide, the strip gives the height back to the page below it.
TEST_F(FilePanel, AStripLaidOutNarrowShrinksBackWhenThePanelWidens) {
    // Both settings are on, so the wide strip is 114 high, as in the first layout case.
    SetSetting("ShowAlarmType", 1);
    SetSetting("ShowTimeChannel", 1);
    m_panel = std::make_unique<CDlgPanelFile>();
    m_panel->resize(300, 600);
    m_panel->show();
    // Waits because the strip's growth reaches the panel later, after its layoutRequest; 5000 ms
    // is the limit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_panel->GetFileType()->height() > CDlgPanelFile::HeaderHeight(); }, 5000))
        << "the narrow strip's rows did not wrap";
    // Widening must shrink the strip back to one hour row.
    m_panel->resize(1000, 600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_panel->GetFileType()->height() == 114; }, 5000))
        << "the strip stayed " << m_panel->GetFileType()->height() << " high";
    // The same content rect as the AlarmTypesAndChannelBar layout case.
    EXPECT_EQ(m_panel->GetPreviewPage()->geometry(), QRect(175, 119, 822, 355));
}

// ---- the file list page ----

class FileListPage : public FilePanel {
protected:
    // A CDlgFileList on its own at 600 x 300, outside any panel; its messages still reach m_main.
    void SetUp() override {
        FilePanel::SetUp();
        m_page = std::make_unique<CDlgFileList>();
        m_page->resize(600, 300);
        m_page->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        m_page.reset();
        FilePanel::TearDown();
    }
    // Only column 0 is filled; the rows exist for the click tests.
    void AddRows(int count) {
        QTableWidget* list = m_page->GetFileList();
        list->setRowCount(count);
        for (int r = 0; r < count; ++r)
            list->setItem(r, 0, new QTableWidgetItem(QStringLiteral("row %1").arg(r)));
    }
    std::unique_ptr<CDlgFileList> m_page;
};

TEST_F(FileListPage, ClicksWithoutRowsPostNothing) {
    // With no rows, rows -1, 0 and 3 are all out of range, for clicks and double clicks alike.
    for (int row : {-1, 0, 3}) {
        m_page->OnFileListClick(row);
        m_page->OnFileListDoubleClick(row);
    }
    QWidget* viewport = m_page->GetFileList()->viewport();
    // A real double click on the empty viewport posts nothing either.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(m_main.Take().empty());
}

TEST_F(FileListPage, ARowIsReportedAndADoubleClickPlaysItInTheVideoPanel) {
    AddRows(2);
    m_page->OnFileListClick(1);
    m_page->OnFileListDoubleClick(0);
    m_page->OnFileListClick(2);  // past the last row
    // A click gives 1020 with the row. A double click gives 1021 with the row, then
    // WM_SWITCH_PANEL 1114. Row 2 is past the end and sends nothing.
    EXPECT_EQ(m_main.Take(), (Messages{{WM_FILELIST_NOTIFY, 1020, 1},
                                       {WM_FILELIST_NOTIFY, 1021, 0},
                                       {WM_SWITCH_PANEL, 1114, 0}}));
    QTableWidget* list = m_page->GetFileList();
    const QRect cell = list->visualItemRect(list->item(1, 0));
    // A real mouse click on row 1 posts the same message as OnFileListClick(1).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(m_main.Take(), (Messages{{WM_FILELIST_NOTIFY, 1020, 1}}));
}

TEST_F(FileListPage, TabsSwitchTheListsThatOverlay) {
    EXPECT_TRUE(m_page->GetFileList()->isVisible());
    EXPECT_FALSE(m_page->GetAlarmList()->isVisible());
    // The alarm list lies exactly over the file list; the tabs only swap which one is visible.
    EXPECT_EQ(m_page->GetAlarmList()->geometry(), m_page->GetFileList()->geometry());
    static_cast<QAbstractButton*>(m_page->GetControl(CDlgFileList::IDC_BTN_ALARM_TAB))->click();
    EXPECT_TRUE(m_page->GetAlarmList()->isVisible());
    EXPECT_FALSE(m_page->GetFileList()->isVisible());
    static_cast<QAbstractButton*>(m_page->GetControl(CDlgFileList::IDC_BTN_FILE_TAB))->click();
    EXPECT_TRUE(m_page->GetFileList()->isVisible());
    // The file list has five columns with column 3 hidden; the alarm list has two.
    EXPECT_EQ(m_page->GetFileList()->columnCount(), 5);
    EXPECT_TRUE(m_page->GetFileList()->isColumnHidden(3));
    EXPECT_EQ(m_page->GetAlarmList()->columnCount(), 2);
}

TEST_F(FileListPage, FindButtonsRunTheMainDialogsCommands) {
    auto* findFolder =
        static_cast<QAbstractButton*>(m_page->GetControl(CDlgFileList::IDC_BTN_FIND_FOLDER));
    auto* findFile =
        static_cast<QAbstractButton*>(m_page->GetControl(CDlgFileList::IDC_BTN_FIND_FILE));
    // The captions are compared as UTF-8 text.
    EXPECT_EQ(findFolder->text(), QString::fromUtf8("查找文件夹"));
    EXPECT_EQ(findFile->text(), QString::fromUtf8("查找文件"));
    findFolder->click();
    findFile->click();
    // Posted to the main dialog as WM_COMMAND, in click order.
    EXPECT_EQ(m_main.Take(),
              (Messages{{WM_COMMAND, ID_OPEN_FOLDER, 0}, {WM_COMMAND, ID_FIND_FILE, 0}}));
}

}  // namespace
