/*
 * Tests the channel window CWndVideo and its free helpers against FakeVideoOwner with the English
 * texts. PlacePicture is checked as a pure function over a table of client areas, fill modes,
 * engine sizes and margins, and BuildVideoMenu over VideoMenuState values by the command ids,
 * checked items and texts it returns. A real 204 x 154 window is then driven through its handlers,
 * and each test checks the owner's call log, the CSetting singleton or the messages posted to a
 * CMessageReceiver registered as the main dialog. The settings are released after each window test
 * so that changes do not carry over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "ConfigDlg.h"
#include "IniFile.h"
#include "PrivateMessages.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "VideoWindowFakes.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

// ---- picture placement ---------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    QRect client;
    int filmMode;
    QSize engine;  // empty: the engine gives no size, margins are not used
    // Left, right, top and bottom, as the cases show: {10, 10, 0, 0} widens the picture and {0, 0,
    // 20, 20} makes it taller.
    int margins[4];
    QRect expected;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

// Each instantiated test takes its case's name, made fit for a test name by CaseName.
std::string PlaceName(const testing::TestParamInfo<PlaceCase>& info) {
    return testsupport::CaseName(info.param.name);
}

class PlacePictureCase : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlacePictureCase, GivesTheExpectedRectangle) {
    const PlaceCase& c = GetParam();
    // An odd rectangle, so that a case expecting PlacePicture to keep the window's current place
    // is told apart from any computed result.
    const QRect current(7, 7, 7, 7);
    EXPECT_EQ(PlacePicture(c.client, c.filmMode, QSize(352, 288), c.engine, c.margins, current),
              c.expected);
}

// Within the 2-pixel frame on each side, 204 x 154 leaves 200 x 150 for the picture.
const QRect kClient(0, 0, 204, 154);  // the picture area inside the frame is 200 x 150 at (2, 2)

// Worked cases: 16 to 9 gives a height of 200 * 9 / 16 = 112.5, cut to 112, centred at y = 2 +
// (150 - 112) / 2 = 21. The own ratio of 352 x 288 in 200 x 150 takes the height: 150 * 352 / 288
// = 183.3, so 183 wide at x = 2 + 17 / 2 = 10. In 200 x 400 it takes the width: 200 * 288 / 352 =
// 163.6, so 163 high at y = 2 + 237 / 2 = 120.
INSTANTIATE_TEST_SUITE_P(
    FillModesSizesAndMargins, PlacePictureCase,
    testing::Values(
        PlaceCase{"fill", kClient, 1, {}, {}, QRect(2, 2, 200, 150)},
        PlaceCase{"16 to 9 centred", kClient, 2, {}, {}, QRect(2, 21, 200, 112)},
        PlaceCase{"4 to 3 exactly", kClient, 3, {}, {}, QRect(2, 2, 200, 150)},
        PlaceCase{
            "4 to 3 in a wide area", QRect(0, 0, 404, 154), 3, {}, {}, QRect(102, 2, 200, 150)},
        PlaceCase{"own ratio takes the height", kClient, 0, {}, {}, QRect(10, 2, 183, 150)},
        PlaceCase{
            "own ratio takes the width", QRect(0, 0, 204, 404), 0, {}, {}, QRect(2, 120, 200, 163)},
        PlaceCase{"unknown mode keeps the window", kClient, 7, {}, {}, QRect(7, 7, 7, 7)},
        PlaceCase{
            "an empty area keeps the window", QRect(0, 0, 4, 4), 0, {}, {}, QRect(7, 7, 7, 7)},
        PlaceCase{"an empty area fills nothing", QRect(0, 0, 4, 4), 1, {}, {}, QRect(2, 2, 0, 0)},
        PlaceCase{"margins without the engine's size are not used",
                  kClient,
                  1,
                  {},
                  {10, 10, 10, 10},
                  QRect(2, 2, 200, 150)},
        PlaceCase{"left and right margins",
                  kClient,
                  1,
                  QSize(352, 288),
                  {10, 10, 0, 0},
                  QRect(-3, 2, 210, 150)},
        PlaceCase{"top and bottom margins",
                  kClient,
                  1,
                  QSize(352, 288),
                  {0, 0, 20, 20},
                  QRect(2, -8, 200, 171)},
        PlaceCase{"negative margins count as none",
                  kClient,
                  1,
                  QSize(352, 288),
                  {-50, -1, -7, -9},
                  QRect(2, 2, 200, 150)},
        PlaceCase{"an oversize left margin leaves one column",
                  kClient,
                  1,
                  QSize(352, 288),
                  {100000, 100000, 0, 0},
                  QRect(-197, 2, 399, 150)},
        PlaceCase{"margins of a huge window stay in X's range",
                  QRect(0, 0, 40004, 40004),
                  1,
                  QSize(352, 288),
                  {351, 0, 287, 0},
                  QRect(-32768, -32768, 65535, 65535)}),
    PlaceName);

// X keeps coordinates as signed 16-bit values, so the result must stay within -32768 to 32767 even
// with margins whose sum is beyond the range of int.
TEST(PlacePicture, StaysWithinXCoordinates) {
    const int margins[4] = {2000000000, 2000000000, 2000000000, 2000000000};
    const QRect r =
        PlacePicture(QRect(0, 0, 30000, 30000), 1, QSize(352, 288), QSize(2, 2), margins, QRect());
    EXPECT_GE(r.left(), -32768);
    EXPECT_GE(r.top(), -32768);
    EXPECT_LE(r.left() + r.width(), 32767);
    EXPECT_LE(r.top() + r.height(), 32767);
    EXPECT_GT(r.width(), 0);
}

// ---- context menu --------------------------------------------------------------------------

std::vector<int> Commands(const std::vector<VideoMenuEntry>& menu) {
    // Command ids in menu order; separators show up as 0, as the expected lists show.
    std::vector<int> commands;
    for (const VideoMenuEntry& e : menu)
        commands.push_back(e.command);
    return commands;
}

std::vector<int> Checked(const std::vector<VideoMenuEntry>& menu) {
    std::vector<int> commands;
    for (const VideoMenuEntry& e : menu)
        if (e.checked)
            commands.push_back(e.command);
    return commands;
}

// Returns null when no entry has the command.
const VideoMenuEntry* Find(const std::vector<VideoMenuEntry>& menu, int command) {
    for (const VideoMenuEntry& e : menu)
        if (e.command == command)
            return &e;
    return nullptr;
}

class VideoMenu : public testing::Test {
protected:
    // Loaded once for the whole suite, since BuildVideoMenu reads every item text from the
    // language table.
    static void SetUpTestSuite() { UseEnglishTexts(); }
};

TEST_F(VideoMenu, WithoutAPlayer) {
    VideoMenuState s;
    const auto menu = BuildVideoMenu(s);
    EXPECT_EQ(Commands(menu), (std::vector<int>{32771, 32772, 32773, 0, 32778, 32779, 32784, 32785,
                                                0, 32774, 32783, 0, 32818, 32820}));
    EXPECT_EQ(Checked(menu), (std::vector<int>{32778, 32818, 32820}));
    EXPECT_EQ(menu[0].text, QStringLiteral("One window"));
    EXPECT_EQ(Find(menu, 32783)->text, QStringLiteral("Full screen"));
}

TEST_F(VideoMenu, WithAPlayerMirrorsAndFullScreen) {
    VideoMenuState s;
    s.playerOpen = true;
    s.fullScreen = true;
    s.filmMode = 2;
    s.mirrored = true;
    s.showBar = 0;
    s.showMenuParamSetting = 0;
    auto menu = BuildVideoMenu(s);
    EXPECT_EQ(Commands(menu), (std::vector<int>{32771, 32772, 32773, 0, 32778, 32779, 32784, 32785,
                                                0, 32780, 32781, 0, 32783, 0, 32822}));
    EXPECT_EQ(Checked(menu), (std::vector<int>{32784, 32780}));
    EXPECT_EQ(Find(menu, 32783)->text, QStringLiteral("Leave full screen"));

    s.mirrored = false;
    s.allMirrored = true;
    s.showBar = 1;
    menu = BuildVideoMenu(s);
    // Swapping mirrored for allMirrored moves the check from 32780 to 32781, and showBar 1 adds a
    // check on 32822.
    EXPECT_EQ(Checked(menu), (std::vector<int>{32784, 32781, 32822}));
}

struct FileItemCase {
    const char* name;
    int window;
    int selected;
    int channelCount;
    int channelNumber;  // the recording's channel the window shows, from 0
    const char* path;
    int deleteCommand;  // 0: no file items
    const char* deleteText;
};

TEST_F(VideoMenu, FileItemsOnlyForAShownChannelFile) {
    // The delete command follows the window, the text the channel: window 2 gives 32789 + 2 =
    // 32791, while in the gap case window 1 gives 32790 and still says Channel3, channelNumber 2
    // plus one. Each copy command is 11 above its delete command.
    const FileItemCase cases[] = {
        {"third window", 2, 2, 4, 2, "/rec/CH3.avi", 32791, "Delete Channel3:CH3.avi"},
        {"ninth window", 8, 8, 9, 8, "/rec/2024/CH9.avi", 32797, "Delete Channel9:CH9.avi"},
        {"a recorder path", 0, 0, 1, 0, "E:\\REC\\CH1.264", 32789, "Delete Channel1:CH1.264"},
        // Channel 2's file was deleted: the second window shows channel 3 and says so.
        {"a channel after a gap", 1, 1, 3, 2, "/rec/CH3.avi", 32790, "Delete Channel3:CH3.avi"},
        {"no folder in the path", 0, 0, 1, 0, "CH1.avi", 0, nullptr},
        {"selected beyond the recording", 1, 5, 4, 1, "/rec/CH2.avi", 0, nullptr},
        {"no player", 1, 1, 4, 1, "", 0, nullptr},
    };
    for (const FileItemCase& c : cases) {
        VideoMenuState s;
        // An empty path stands for "no player open".
        s.playerOpen = c.path[0] != '\0';
        s.window = c.window;
        s.selectedWindow = c.selected;
        s.channelCount = c.channelCount;
        s.channelNumber = c.channelNumber;
        s.filePath = QString::fromUtf8(c.path);
        const auto menu = BuildVideoMenu(s);
        // With deleteCommand 0 this finds a separator, but that result is not used.
        const VideoMenuEntry* del = Find(menu, c.deleteCommand);
        if (c.deleteCommand == 0) {
            // Without file items the menu ends with 32820, as the menu without a player does.
            EXPECT_EQ(menu.back().command, 32820) << c.name;
            continue;
        }
        ASSERT_NE(del, nullptr) << c.name;
        EXPECT_EQ(del->text, QString::fromUtf8(c.deleteText)) << c.name;
        const std::vector<int> commands = Commands(menu);
        // The last four entries are a separator, the delete item, a separator and the copy item.
        const std::vector<int> tail(commands.end() - 4, commands.end());
        EXPECT_EQ(tail, (std::vector<int>{0, c.deleteCommand, 0, c.deleteCommand + 11})) << c.name;
        // mid(7) drops the 7 characters of "Delete ", so both items name the same channel and
        // file.
        EXPECT_EQ(menu.back().text, QStringLiteral("Save a copy ") + del->text.mid(7)) << c.name;
    }
}

// ---- the window ----------------------------------------------------------------------------

class ChannelWindow : public testing::Test {
protected:
    void SetUp() override {
        UseEnglishTexts();
        // Window index 2 and no parent; 204 x 154 gives the same 200 x 150 picture area at (2, 2)
        // as kClient.
        m_window = std::make_unique<CWndVideo>(2, &m_owner);
        m_window->resize(204, 154);
        m_window->show();
        QCoreApplication::processEvents();
        // Drops whatever showing the window caused, so each test sees only its own calls.
        m_owner.calls.clear();
    }
    void TearDown() override {
        m_window.reset();
        CSetting::Release();
    }
    // In global coordinates, the form the tests hand to the mouse handlers.
    QPoint PictureCentre() const {
        CWndView* view = m_window->GetPictureWindow();
        return view->mapToGlobal(QPoint(view->width() / 2, view->height() / 2));
    }

    testsupport::ScopedXdgHome m_home;
    FakeVideoOwner m_owner;
    std::unique_ptr<CWndVideo> m_window;
};

TEST_F(ChannelWindow, PlacesItsPictureByTheFillModeAndMargins) {
    EXPECT_EQ(m_window->GetPictureWindow()->geometry(), QRect(2, 2, 200, 150));
    CSetting::Instance()->SetFilmMode(2);
    m_window->RecalcPicture();
    EXPECT_EQ(m_window->GetPictureWindow()->geometry(), QRect(2, 21, 200, 112));

    // Margins count only once the engine gives the picture's size.
    CSetting::Instance()->SetFilmMode(1);
    const std::string ini = CSetting::Instance()->GetSettingsFilePath().toStdString();
    // The margins are written straight into the settings file, under the section and key names the
    // window reads.
    ASSERT_TRUE(IniFile::WriteString(ini, "WNDOFFEST", "LEFT", "10"));
    ASSERT_TRUE(IniFile::WriteString(ini, "WNDOFFEST", "RIGHT", "10"));
    m_window->RecalcPicture();
    EXPECT_EQ(m_window->GetPictureWindow()->geometry(), QRect(2, 2, 200, 150));
    // Once the owner reports a video size the margins count, giving the same (-3, 2, 210, 150) as
    // the "left and right margins" case of the table.
    m_owner.ShowGroup(4);
    m_owner.videoWidth = 352;
    m_owner.videoHeight = 288;
    m_window->RecalcPicture();
    EXPECT_EQ(m_window->GetPictureWindow()->geometry(), QRect(-3, 2, 210, 150));
}

TEST_F(ChannelWindow, ZoomIsClampedAndPassedOnOnlyWhenItChanges) {
    // Without a player the level is only stored.
    m_window->SetZoomLevel(3);
    EXPECT_TRUE(m_owner.calls.empty()) << "no player: the level is kept, nothing is called";
    EXPECT_EQ(m_window->GetZoomLevel(), 3);
    m_owner.playerOpen = true;
    // 9 is clamped to the level that zooms 400 percent about the picture's centre, 500,500 in per
    // mille; repeating it changes nothing, so nothing is called.
    m_window->SetZoomLevel(9);
    m_window->SetZoomLevel(9);
    m_window->SetZoomLevel(0);
    // 0 zooms back to 100 percent; -4 is clamped to 0, already the level, so it adds no call.
    m_window->SetZoomLevel(-4);
    EXPECT_EQ(m_owner.calls,
              (std::vector<std::string>{"zoom 2 500,500 400", "zoom 2 500,500 100"}));
    EXPECT_EQ(m_window->GetZoomLevel(), 0);
}

TEST_F(ChannelWindow, PansAZoomedPictureInPerMille) {
    m_owner.playerOpen = true;
    // At zoom level 0 a press only selects the window, so no pan starts.
    m_window->OnLeftDown(PictureCentre());
    EXPECT_FALSE(m_window->IsPanning()) << "an unzoomed picture does not pan";
    m_window->SetZoomLevel(2);
    m_owner.calls.clear();

    m_window->OnLeftDown(PictureCentre());
    EXPECT_TRUE(m_window->IsPanning());
    // A move far beyond the picture is clamped to the per-mille range, giving 1000,0.
    m_window->OnMouseMove(PictureCentre() + QPoint(1000, -1000));
    m_window->OnLeftUp();
    // The second release finds no pan under way and adds no call.
    m_window->OnLeftUp();
    EXPECT_FALSE(m_window->IsPanning());
    EXPECT_EQ(m_owner.calls,
              (std::vector<std::string>{"select 2", "offset start 2 1 500,500",
                                        "offset end 2 1000,0", "offset start 2 0 0,0"}));
}

TEST_F(ChannelWindow, PanOnAPictureWithoutSizeDoesNothing) {
    m_owner.playerOpen = true;
    m_window->SetZoomLevel(1);
    // A 2 x 2 window leaves the picture no room, so there is no size to turn a press into per
    // mille.
    m_window->resize(2, 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_window->GetPictureWindow()->width(), 0);
    m_owner.calls.clear();
    m_window->OnLeftDown(PictureCentre());
    m_window->OnMouseMove(PictureCentre());
    EXPECT_FALSE(m_window->IsPanning());
    // Only the selection happens; no offset is sent.
    EXPECT_EQ(m_owner.calls, (std::vector<std::string>{"select 2"}));
}

TEST_F(ChannelWindow, DoubleClickTogglesTheLayout) {
    // Passes the window's own index, 2, to the view.
    m_window->OnDoubleClick();
    EXPECT_EQ(m_owner.calls, (std::vector<std::string>{"toggle 2"}));
}

TEST_F(ChannelWindow, MenuStateComesFromTheViewAndTheSettings) {
    m_owner.ShowGroup(3);
    // Window 2 then shows channel 5 from the path /rec/CH3.avi, so channelNumber comes from the
    // group's channels and not from the window index.
    m_owner.group.group.channels[2] = 5;
    m_owner.selected = 2;
    CSetting::Instance()->SetShowMap(0);
    const VideoMenuState s = m_window->MenuState();
    EXPECT_TRUE(s.playerOpen);
    EXPECT_EQ(s.channelCount, 3);
    EXPECT_EQ(s.filePath, QStringLiteral("/rec/CH3.avi"));
    EXPECT_EQ(s.channelNumber, 5);
    EXPECT_EQ(s.showMap, 0);
    EXPECT_EQ(s.showCurve, 1);
    // No SetMainWindow call has been made in this test.
    EXPECT_FALSE(s.mainWindowSet);
}

// A copy of each posted message's fields, kept after the event is gone.
struct Posted {
    int message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    QByteArray block;
};

TEST_F(ChannelWindow, CommandsReachTheViewSettingsAndMainWindow) {
    std::vector<Posted> posted;
    CMessageReceiver main(
        [&posted](CMessageEvent& m) {
            posted.push_back({m.Message(), m.WParam(), m.LParam(), m.WBlock()});
        },
        kReceiverMainDialog);
    ASSERT_EQ(main.Id(), static_cast<uintptr_t>(kReceiverMainDialog));

    // The 4 to 3 command sets film mode 3 and asks the view for "refresh", which follows "nine" in
    // the log.
    m_window->OnCommand(kCmdNineWindows);
    m_window->OnCommand(kCmdRatio4To3);
    EXPECT_EQ(CSetting::Instance()->GetFilmMode(), 3);
    // Mirror commands are only passed on after SetMainWindow.
    m_window->OnCommand(kCmdMirrorChannel);  // no main window yet: nothing
    QWidget mainWindow;
    m_window->SetMainWindow(&mainWindow);
    m_window->OnCommand(kCmdMirrorChannel);
    m_window->OnCommand(kCmdMirrorAll);
    m_window->OnCommand(kCmdFullScreen);
    EXPECT_EQ(m_owner.calls, (std::vector<std::string>{"nine", "refresh", "mirror 2", "mirror all",
                                                       "full screen"}));

    m_window->OnCommand(kCmdShowCurves);
    EXPECT_EQ(CSetting::Instance()->IsShowCurve(), 0);
    m_window->OnCommand(kCmdShowCurves);
    EXPECT_EQ(CSetting::Instance()->IsShowCurve(), 1);
    QCoreApplication::processEvents();
    // Posts arrive through the event loop, so they are counted only after processEvents.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_OPEN_SETTINGS);
}

// The menu's settings item runs the configuration dialog the main window gives it; only its
// OK tells the main dialog.
TEST_F(ChannelWindow, TheSettingsItemRunsTheConfigurationDialog) {
    std::vector<int> posted;
    CMessageReceiver main([&posted](CMessageEvent& m) { posted.push_back(m.Message()); },
                          kReceiverMainDialog);
    // The test gives the window a runner that shows a CConfigDlg modally and returns its result.
    m_window->SetSettingsRunner([this](QWidget*) {
        CConfigDlg dialog(&m_owner);
        return dialog.exec();
    });
    for (bool ok : {false, true}) {
        bool shown = false;
        // A zero-time timer fires inside the dialog's own event loop and answers the modal dialog:
        // the first pass rejects it, the second accepts it.
        QTimer::singleShot(0, [&shown, ok] {
            auto* dialog = qobject_cast<CConfigDlg*>(QApplication::activeModalWidget());
            shown = dialog != nullptr;
            if (dialog && ok)
                dialog->accept();
            else if (dialog)
                dialog->reject();
        });
        // Returns after the dialog is answered; the post to the main dialog is then delivered by
        // processEvents.
        m_window->OnCommand(kCmdSettings);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown);
        EXPECT_EQ(posted, ok ? std::vector<int>{WM_OPEN_SETTINGS} : std::vector<int>{});
    }
}

// The delete and copy items carry the recording shown and the slot, the ninth window's too.
TEST_F(ChannelWindow, FileItemsCarryTheRecordingShown) {
    std::vector<Posted> posted;
    CMessageReceiver main(
        [&posted](CMessageEvent& m) {
            posted.push_back({m.Message(), m.WParam(), m.LParam(), m.WBlock()});
        },
        kReceiverMainDialog);
    // Nine channels, so window 9's items exist: delete + 8 posts 32797 and copy + 8 posts 32808,
    // with lParam 8 as the slot.
    m_owner.ShowGroup(9);
    m_window->OnCommand(kCmdDeleteFirst + 8);
    m_window->OnCommand(kCmdCopyFirst + 8);
    // A tenth slot does not exist, so this posts nothing.
    m_window->OnCommand(kCmdCopyFirst + 9);  // no such window
    // The later post carries the two-channel group shown at that moment.
    m_owner.ShowGroup(2);
    m_window->OnCommand(kCmdDeleteFirst + 1);
    QCoreApplication::processEvents();

    ASSERT_EQ(posted.size(), 3u);
    const std::pair<int, int> expected[] = {
        {WM_FILE_DELETE, 32797}, {WM_FILE_COPY, 32808}, {WM_FILE_DELETE, 32790}};
    for (size_t i = 0; i < posted.size(); ++i) {
        EXPECT_EQ(posted[i].message, expected[i].first) << i;
        EXPECT_EQ(posted[i].wParam, static_cast<uintptr_t>(expected[i].second)) << i;
        ASSERT_EQ(posted[i].block.size(), static_cast<int>(sizeof(FileGroupCopy))) << i;
    }
    EXPECT_EQ(posted[0].lParam, 8);
    EXPECT_EQ(posted[1].lParam, 8);
    EXPECT_EQ(posted[2].lParam, 1);
    FileGroupCopy first{};
    // The block holds the whole FileGroupCopy, so it is copied back into the struct to be read.
    std::memcpy(&first, posted[0].block.constData(), sizeof(first));
    EXPECT_EQ(first.group.count, 9);
    EXPECT_STREQ(first.group.paths[8], "/rec/CH9.avi");
    FileGroupCopy last{};
    std::memcpy(&last, posted[2].block.constData(), sizeof(last));
    EXPECT_EQ(last.group.count, 2);
}

// The menu's file items act on the recording the menu named as it opened, even when play
// moved on to the next recording while it was open.
TEST_F(ChannelWindow, FileItemsActOnTheRecordingTheMenuNamed) {
    std::vector<Posted> posted;
    CMessageReceiver main(
        [&posted](CMessageEvent& m) {
            posted.push_back({m.Message(), m.WParam(), m.LParam(), m.WBlock()});
        },
        kReceiverMainDialog);
    for (const int first : {int(kCmdDeleteFirst), int(kCmdCopyFirst)}) {
        SCOPED_TRACE(first);
        posted.clear();
        m_owner.ShowGroup(4);
        // Differs from the shown group only in window 3's path, so the carried path shows which
        // group the item acted on.
        FileGroupCopy next = m_owner.group;
        std::strcpy(next.group.paths[2], "/rec/next/CH3.avi");
        QString named;
        bool chosen = false;
        // While the menu is open play moves on; then the operator chooses the item.
        QTimer poll;
        // The menu runs its own event loop inside OnRightDown, so a 10 ms timer has to find the
        // open popup and answer it from within.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() != first + 2)
                    continue;
                named = action->text();
                // Play moves on to the next group after the menu has opened but before the item is
                // chosen.
                m_owner.group = next;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
            }
            // Closing a menu that lacks the item lets OnRightDown return, so the assertion below
            // can report the failure.
            if (!chosen)
                menu->close();
        });
        poll.start(10);
        // Blocks until the menu closes; the timer above chooses the item meanwhile.
        m_window->OnRightDown(PictureCentre());
        QCoreApplication::processEvents();
        ASSERT_TRUE(chosen) << "the menu had no file item of window 3";
        EXPECT_TRUE(named.endsWith(QStringLiteral(":CH3.avi"))) << named.toStdString();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].wParam, static_cast<uintptr_t>(first + 2));
        EXPECT_EQ(posted[0].lParam, 2);
        ASSERT_EQ(posted[0].block.size(), static_cast<int>(sizeof(FileGroupCopy)));
        FileGroupCopy carried{};
        std::memcpy(&carried, posted[0].block.constData(), sizeof(carried));
        // The old path arrives, so the group was taken as the menu opened, not when the item was
        // chosen.
        EXPECT_STREQ(carried.group.paths[2], "/rec/CH3.avi");
    }
}

TEST_F(ChannelWindow, SelectionRepaintsTheFrame) {
    m_window->SetSelected(true);
    QImage selected = m_window->grab().toImage();
    m_window->SetSelected(false);
    QImage plain = m_window->grab().toImage();
    // The frame runs one pixel inside the edge, round the picture.
    for (const QPoint p : {QPoint(100, 1), QPoint(1, 70), QPoint(202, 70), QPoint(100, 152)}) {
        // Points on the frame one pixel inside each edge, at x = 202 on the right of the 204-wide
        // window.
        EXPECT_EQ(QColor(selected.pixel(p)), QColor(255, 0, 50)) << p.x() << "," << p.y();
        EXPECT_EQ(QColor(plain.pixel(p)), QColor(194, 194, 194)) << p.x() << "," << p.y();
    }
    // The outermost column stays the background colour either way.
    EXPECT_EQ(QColor(plain.pixel(0, 70)), QColor(242, 245, 249));
}

}  // namespace
