// The main window under Xvfb: its layout, the panel switch, full screen, the close questions,
// keys, dragging, the line ticks it keeps, the map's load timer and marker, the window as the
// operator sees it after a recorder folder was searched, and a recording chosen in the file
// panel or the picker playing in the video panel.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AVPlay.h"
#include "AppMessageBox.h"
#include "ChannelCopyJob.h"
#include "CxTressloButton.h"
#include "DlgBottom.h"
#include "DlgCtrlBar.h"
#include "DlgCurve.h"
#include "DlgFileList.h"
#include "DlgLoading.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "GMap.h"
#include "IniFile.h"
#include "Language.h"
#include "LayoutChecks.h"
#include "PathManager.h"
#include "PathUtil.h"
#include "PermissionOverride.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "Setting.h"
#include "ShownChannels.h"
#include "SystemTime.h"
#include "TestSupport.h"
#include "TressloDlg.h"
#include "VideoViewFakes.h"
#include "ViewTestSettings.h"
#include "WndCalendar.h"
#include "WndChannelRecord.h"
#include "WndFrame.h"
#include "WndIO.h"
#include "WndPicker.h"
#include "WndPickerManager.h"
#include "WndSensor.h"
#include "WndSpeedCurve.h"
#include "WndTree.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

using testsupport::TempDir;

// Looks up a string of the current language by its number. The boxes are compared with these
// strings, not with literal text.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// The map library as the dialog sees it: the linked one, with the load state and the calls
// that matter here taken over.
struct MapRecord {
    // Counts UpdateVehicle calls, one per move of the vehicle on the map.
    int vehicleUpdates = 0;
    // Last direction passed to UpdateVehicle. It stays -1 until the first call.
    int direction = -1;
    // Copies of the last label and popup passed to UpdateVehicle. A null pointer is stored as
    // empty.
    std::u16string label;
    std::u16string popup;
    // Counts IsLoadComplete calls. The dialog's load timer makes these calls.
    int loadChecks = 0;
    int loadedAfter = 2;  // IsLoadComplete answers 0 from this check on
    // Counts ShowToolbar calls.
    int toolbars = 0;
    // Callback and user pointer the dialog gave SetMapMarkerCB. Tests call marker(..., markerUser)
    // to act as the map reporting a marker.
    MAP_MARKER_CALLBACK marker = nullptr;
    void* markerUser = nullptr;
    // When false, InitMap hands out handle 0 and returns 1, so the dialog is left without a map.
    bool made = true;
};
// Global, because the replaced map calls are captureless lambdas converted to plain function
// pointers and cannot hold state of their own. MainDialog::SetUp resets it for every test.
MapRecord g_map;

// A map call that does nothing and succeeds.
template <class R, class... A>
auto NoMap(R (*)(A...)) -> R (*)(A...) {
    return [](A...) -> R { return 0; };
}

// Starts from the linked library's table, so every entry not replaced below stays the real call.
// Only the listed calls are recorded or turned into no-ops.
MapFunctions RecordingMap() {
    MapFunctions f = LinkedMapFunctions();
    f.InitMap = [](int32_t, void*, int32_t, const char16_t*, const char16_t*, int32_t,
                   const char16_t*, int32_t, const char16_t*, int32_t* handle) -> int32_t {
        *handle = g_map.made ? 5 : 0;
        return g_map.made ? 0 : 1;
    };
    f.IsLoadComplete = [](int32_t) -> int32_t {
        // The count is pre-incremented, so with loadedAfter 2 the first check answers 1 (still
        // loading) and the second answers 0 (loaded).
        return ++g_map.loadChecks >= g_map.loadedAfter ? 0 : 1;
    };
    f.ShowToolbar = [](int32_t, int32_t, int32_t) -> int32_t {
        ++g_map.toolbars;
        return 0;
    };
    f.SetMapMarkerCB = [](int32_t, void* user, MAP_MARKER_CALLBACK callback) -> int32_t {
        g_map.marker = callback;
        g_map.markerUser = user;
        return 0;
    };
    f.UpdateVehicle = [](int32_t, int32_t, const char16_t*, const char16_t*, int32_t direction,
                         int32_t, const char16_t* label, const char16_t*,
                         const char16_t* popup) -> int32_t {
        ++g_map.vehicleUpdates;
        g_map.direction = direction;
        g_map.label = label ? label : u"";
        g_map.popup = popup ? popup : u"";
        return 0;
    };
    f.InsertVehicle = NoMap(f.InsertVehicle);
    f.SetVehicleName = NoMap(f.SetVehicleName);
    f.SelectVehicle = NoMap(f.SelectVehicle);
    f.DeleteVehicle = NoMap(f.DeleteVehicle);
    f.TKInsertTrack = NoMap(f.TKInsertTrack);
    f.TKDeleteTrack = NoMap(f.TKDeleteTrack);
    f.TKPushPoint = NoMap(f.TKPushPoint);
    f.TKDrawPoint = NoMap(f.TKDrawPoint);
    f.MoveWnd = NoMap(f.MoveWnd);
    f.FreeMap = NoMap(f.FreeMap);
    // Succeeds without recording anything.
    f.SetCenter = [](int32_t, const char16_t*, const char16_t*, int32_t, int32_t) -> int32_t {
        return 0;
    };
    return f;
}
// Built once on first use and kept for the whole run, since each dialog is given a pointer to this
// table.
const MapFunctions& TestMap() {
    static const MapFunctions functions = RecordingMap();
    return functions;
}

// The dialog with the video view's conversion state in the test's hand.
class TestDialog : public CTressloDlg {
public:
    // No parent widget. The map calls come from the recording table rather than the linked one.
    TestDialog() : CTressloDlg(nullptr, &TestMap()) {}
    // Read by IsConverting, so a test can put the close question on its converting path without a
    // real conversion.
    bool converting = false;

protected:
    bool IsConverting() const override { return converting; }
};

class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the cache directory into the temporary home, overwriting any value already set,
        // so whatever the dialog caches goes away with the test.
        setenv("XDG_CACHE_HOME", m_home.file("cache").c_str(), 1);
        LoadTestSettings(m_home);
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        // Starts each test with a made map that reports loaded on its second check and with all
        // counts at zero.
        g_map = MapRecord();
        // Replaces the message boxes: each one records its text and type, runs m_onBox, then takes
        // the next queued answer, or IDOK once the queue is empty.
        SetMessageBoxHandler([this](const QString& text, unsigned type, QWidget*) {
            m_boxes.push_back(text);
            m_types.push_back(type);
            // Runs a copy of m_onBox, so the callback may reassign m_onBox without destroying
            // itself while it runs.
            if (const std::function<void()> onBox = m_onBox)
                onBox();
            if (m_answers.empty())
                return static_cast<int>(IDOK);
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        // The dialog goes first, so any box it raises while being destroyed still reaches the
        // handler and the still-living vectors.
        m_dialog.reset();
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    // Every test window is built the same way: init, no maximised or other window state so the
    // given size holds, then shown and exposed.
    TestDialog& Show(QSize size = QSize(1100, 800)) {
        m_dialog = std::make_unique<TestDialog>();
        m_dialog->OnInitDialog();
        m_dialog->setWindowState(Qt::WindowNoState);
        m_dialog->resize(size);
        m_dialog->show();
        // Waits until the window system has actually exposed the window before any geometry or
        // visibility is checked.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        // The title bar's start selects the file page.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_dialog->GetFilePanel()->isVisible(); }, 10000));
        return *m_dialog;
    }
    // Asks the window to close as the window manager would; true when it closed.
    bool AskToClose() {
        // Qt creates a close event as accepted, so a false result means the dialog's handler
        // ignored it and kept the window open.
        QCloseEvent close;
        QCoreApplication::sendEvent(m_dialog.get(), &close);
        return close.isAccepted();
    }

    TempDir m_home;
    std::unique_ptr<TestDialog> m_dialog;
    std::vector<QString> m_boxes;
    std::vector<unsigned> m_types;  // each box's type, beside its text
    // Answers handed out front to back, one per box.
    std::deque<int> m_answers;
    // Runs inside each box before the box is answered, which lets a test act while a question is
    // showing.
    std::function<void()> m_onBox;
};

TEST_F(MainDialog, TitleBarOnTopAndPanelsBelowWithCornersCut) {
    TestDialog& dialog = Show(QSize(1100, 800));
    // A one-pixel frame: the top bar starts at (1, 1) and is 1100 - 2 = 1098 wide. Both panels
    // start at y 60 and end at 60 + 739 = 799, one pixel above the bottom edge.
    EXPECT_EQ(dialog.GetTopBar()->geometry(), QRect(1, 1, 1098, 60));
    EXPECT_EQ(dialog.GetFilePanel()->geometry(), QRect(1, 60, 1098, 739));
    EXPECT_EQ(dialog.GetVideoPanel()->geometry(), QRect(1, 60, 1098, 739));
    const QRegion mask = dialog.mask();
    // The mask cuts the corners (0,0) and (1099,799) but keeps points on the edges away from the
    // corners.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(1099, 799)));
    EXPECT_TRUE(mask.contains(QPoint(3, 3)));
    EXPECT_TRUE(mask.contains(QPoint(500, 0)));
    EXPECT_TRUE(mask.contains(QPoint(1099, 350)));
    // The bottom bar is made but never shown.
    ASSERT_NE(dialog.GetBottomBar(), nullptr);
    EXPECT_FALSE(dialog.GetBottomBar()->isVisible());
}

TEST_F(MainDialog, FullScreenGivesTheVideoPanelEverythingAndEscapeLeavesItWithoutAsking) {
    TestDialog& dialog = Show();
    // Panel 1 is the video panel.
    dialog.ShowPanel(1);
    dialog.ToggleFullScreen();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.IsFullScreen());
    EXPECT_FALSE(dialog.GetTopBar()->isVisible());
    // In full screen the video panel fills the whole window inside the one-pixel frame, and the
    // top bar is hidden.
    EXPECT_EQ(dialog.GetVideoPanel()->geometry(), dialog.rect().adjusted(1, 1, -1, -1));
    // The first Escape only leaves full screen: it reports the key as handled and raises no box.
    EXPECT_TRUE(dialog.OnEscape());
    EXPECT_FALSE(dialog.IsFullScreen());
    EXPECT_TRUE(dialog.GetTopBar()->isVisible());
    EXPECT_TRUE(m_boxes.empty());
    // The second Escape asks to close; Cancel keeps the window.
    m_answers = {IDCANCEL};
    EXPECT_TRUE(dialog.OnEscape());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(11113)});
    EXPECT_TRUE(dialog.isVisible());
}

// wParam of a panel-switch message and the panels expected visible afterwards.
struct SwitchCase {
    const char* name;
    uintptr_t id;
    bool filePanel;
    bool videoPanel;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelSwitch : public MainDialog, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PanelSwitch, ShowsTheNamedPanelOnly) {
    TestDialog& dialog = Show();
    // Starts from the file panel, so ids that switch nothing leave it showing.
    dialog.ShowPanel(0);
    // 1113 names the file panel and 1114 the video panel. The unknown id 1115 and 0 leave the file
    // panel shown.
    CMessageEvent message(WM_SWITCH_PANEL, GetParam().id, 0);
    dialog.OnMessage(message);
    EXPECT_EQ(dialog.GetFilePanel()->isVisible(), GetParam().filePanel);
    EXPECT_EQ(dialog.GetVideoPanel()->isVisible(), GetParam().videoPanel);
    EXPECT_EQ(dialog.IsVideoPanelShown(), GetParam().videoPanel);
}

INSTANTIATE_TEST_SUITE_P(Ids, PanelSwitch,
                         ::testing::Values(SwitchCase{"file", 1113, true, false},
                                           SwitchCase{"video", 1114, false, true},
                                           SwitchCase{"unknown", 1115, true, false},
                                           SwitchCase{"zero", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDialog, TitleBarSelectsTheFilePageAtStart) {
    TestDialog& dialog = Show();
    // The start selection may arrive after Show returns, so the test waits for it rather than
    // checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetFilePanel()->isVisible(); }, 10000));
    EXPECT_FALSE(dialog.GetVideoPanel()->isVisible());
    // The switch to the video page is awaited too; afterwards the file panel must be hidden.
    dialog.ShowVideoPage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetVideoPanel()->isVisible(); }, 10000));
    EXPECT_FALSE(dialog.GetFilePanel()->isVisible());
}

// A close request and the boxes it should raise. asked lists language numbers in the order they
// are shown: the converting question 11083 comes before the close question 11113.
struct CloseCase {
    const char* name;
    bool converting;
    bool minimised;
    bool restart;
    bool oldPlayer;
    std::deque<int> answers;
    std::vector<int> asked;  // language numbers
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseRequest : public MainDialog, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRequest, AsksWhatTheStateNeeds) {
    const CloseCase& c = GetParam();
    TestDialog& dialog = Show();
    dialog.converting = c.converting;
    // A requested restart or a close for an older player skips every question except the
    // converting one.
    CSetting::Instance()->SetRestartRequested(c.restart);
    CSetting::Instance()->SetClosingForOldPlayer(c.oldPlayer);
    if (c.minimised) {
        // A minimised window closes without the close question, but still asks 11083 while
        // converting.
        dialog.showMinimized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isMinimized(); }, 10000));
    }
    m_answers = c.answers;
    EXPECT_EQ(AskToClose(), c.closes);
    std::vector<QString> asked;
    for (int number : c.asked)
        asked.push_back(Text(number));
    EXPECT_EQ(m_boxes, asked);
    // Clears both flags so they do not carry over into later tests.
    CSetting::Instance()->SetRestartRequested(false);
    CSetting::Instance()->SetClosingForOldPlayer(false);
}

INSTANTIATE_TEST_SUITE_P(
    States, CloseRequest,
    ::testing::Values(
        CloseCase{"idle_ok", false, false, false, false, {IDOK}, {11113}, true},
        CloseCase{"idle_cancel", false, false, false, false, {IDCANCEL}, {11113}, false},
        CloseCase{
            "converting_both_ok", true, false, false, false, {IDOK, IDOK}, {11083, 11113}, true},
        CloseCase{"converting_cancel", true, false, false, false, {IDCANCEL}, {11083}, false},
        CloseCase{"minimised", false, true, false, false, {}, {}, true},
        CloseCase{"minimised_converting", true, true, false, false, {IDOK}, {11083}, true},
        CloseCase{"restart", false, false, true, false, {}, {}, true},
        CloseCase{"restart_converting", true, false, true, false, {IDOK}, {11083}, true},
        CloseCase{"older_player", false, false, false, true, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainDialog, CloseAskedForWhileTheQuestionShowsIsIgnored) {
    TestDialog& dialog = Show();
    bool inner = true;
    int asked = 0;
    // Runs inside the first box only: while the question shows, IsAskingToClose is true and a
    // second close request is made. The asked count keeps this from re-entering if that inner
    // request raised a box.
    m_onBox = [&] {
        if (asked++ > 0)
            return;
        EXPECT_TRUE(dialog.IsAskingToClose());
        inner = AskToClose();
    };
    m_answers = {IDCANCEL};
    // Cancel keeps the window. The inner request is refused without a box of its own, so one box
    // in all, and the asking flag is clear afterwards.
    EXPECT_FALSE(AskToClose());
    EXPECT_FALSE(inner);
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(dialog.IsAskingToClose());
}

TEST_F(MainDialog, EnterAndF1DoNothingF11SwitchesFullScreen) {
    TestDialog& dialog = Show();
    dialog.setFocus();
    // Return, Enter and F1 neither close the window nor raise a box.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Enter);
    QTest::keyClick(&dialog, Qt::Key_F1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(m_boxes.empty());
    // F11 enters full screen and Escape leaves it, neither raising a box.
    QTest::keyClick(&dialog, Qt::Key_F11);
    EXPECT_TRUE(dialog.IsFullScreen());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.IsFullScreen());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainDialog, DisabledWindowLeavesEscapeToTheModalDialog) {
    TestDialog& dialog = Show();
    // A disabled window leaves Escape unhandled, returning false so a modal dialog can take it,
    // and asks nothing.
    dialog.setEnabled(false);
    EXPECT_FALSE(dialog.OnEscape());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainDialog, DraggingTheUncoveredEdgeMovesTheWindow) {
    TestDialog& dialog = Show(QSize(1024, 768));
    dialog.move(100, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.pos() == QPoint(100, 100); }, 10000));
    // x 0 is the frame column left of the panels, which start at x 1. Pressing there and moving by
    // (40, 30) drags the whole window.
    const QPoint from(0, 300);
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&dialog, from + QPoint(40, 30));
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 30));
    // Window moves are asynchronous under the window system, so the test waits for the position to
    // change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.pos() != QPoint(100, 100); }, 10000));
}

TEST_F(MainDialog, LineTicksReadAtStartAndWrittenBackAtTheEnd) {
    CSetting::Instance()->SetCheckState(3, 0);
    Show();
    EXPECT_EQ(m_dialog->LineChecks()[2], 0);
    EXPECT_EQ(m_dialog->LineChecks()[0], 1);
    EXPECT_EQ(m_dialog->LineNames()[0], QStringLiteral("I/O_1"));
    EXPECT_EQ(m_dialog->LineNames()[8], Text(10024));
    // The setting is changed behind the dialog's back. Destroying the dialog writes its own tick,
    // 0, over it.
    CSetting::Instance()->SetCheckState(3, 1);
    m_dialog.reset();
    EXPECT_EQ(CSetting::Instance()->GetCheckState(3), 0);
}

TEST_F(MainDialog, MapToolbarShownOnceThePageHasLoaded) {
    // Checks 1 and 2 report loading and check 3 reports loaded.
    g_map.loadedAfter = 3;
    TestDialog& dialog = Show();
    ASSERT_NE(dialog.GetMap(), nullptr);
    // The toolbar is shown once the page has loaded, except in English, where it is never shown.
    const int toolbars = CSetting::Instance()->IsEnglish() ? 0 : 1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return g_map.loadChecks >= 3; }, 10000));
    EXPECT_EQ(g_map.toolbars, toolbars);
    // The timer went with the check that found the page loaded.
    EXPECT_EQ(g_map.loadChecks, 3);
}

// Without a map handle the dialog registers no marker callback and never starts the load timer.
TEST_F(MainDialog, NoMapMeansNoMarkerAndNoTimer) {
    g_map.made = false;
    TestDialog& dialog = Show();
    EXPECT_EQ(dialog.GetMap(), nullptr);
    EXPECT_EQ(g_map.marker, nullptr);
    EXPECT_EQ(g_map.loadChecks, 0);
}

TEST_F(MainDialog, MarkerWithAnotherMapTypeStoresItAndRestartsWithoutAsking) {
    // Stores map parameters before the dialog starts.
    CSetting::Instance()->SetMapParam(0, 1, 0);
    TestDialog& dialog = Show();
    ASSERT_NE(g_map.marker, nullptr);
    // A marker naming type "0" matches the type already stored, so no box and no restart follow.
    g_map.marker(1, u"0", 0, 0, g_map.markerUser);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_boxes.empty()) << "the current type changes nothing";
    EXPECT_FALSE(CSetting::Instance()->IsRestartRequested());

    // Type "3" is stored with tracking set to 1, box 10606 is shown once, a restart is requested
    // and the window closes with no close question.
    g_map.marker(1, u"3", 0, 0, g_map.markerUser);
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(10606)});
    EXPECT_EQ(CSetting::Instance()->GetMapType(), 3);
    EXPECT_EQ(CSetting::Instance()->IsTrackGps(), 1);
    EXPECT_TRUE(CSetting::Instance()->IsRestartRequested());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(m_boxes.size(), 1u) << "no close question before a restart";
    // Clears the restart flag so later tests see none.
    CSetting::Instance()->SetRestartRequested(false);
}

// ---- information blocks of a playing recording -------------------------------------------

uint32_t g_tick = 100000;
// Tick source the dialog reads once SetTickSource installs it. Tests move time only by adding to
// g_tick.
uint32_t TestTick() {
    return g_tick;
}

// A block as a recorder writes it: flags, then the parts the flags name.
struct BlockBuilder {
    QByteArray bytes;
    explicit BlockBuilder(uint16_t flags) {
        bytes.append(reinterpret_cast<const char*>(&flags), 2);
        bytes.append(2, '\0');
    }
    template <class T>
    BlockBuilder& Add(const T& part) {
        bytes.append(reinterpret_cast<const char*>(&part), sizeof(T));
        return *this;
    }
};

// A valid GPS part at a fixed position. Speed 6543 with unit 1 is labelled "65.4 km/h" on the map,
// and direction 90 reaches the map as 2.
GpsInfo Fix(int speed, int unit = 1, int direction = 90) {
    GpsInfo gps{};
    gps.valid = 1;
    gps.speedUnit = unit;
    gps.speed = static_cast<uint16_t>(speed);
    gps.direction = static_cast<uint16_t>(direction);
    gps.longitude = 116.25;
    gps.latitude = 39.5;
    return gps;
}

class FrameInfo : public MainDialog {
protected:
    // Frame time of the recording's first frame, and Feed's default time.
    static constexpr uint64_t kFirst = 5000000000ull;

    void SetUp() override {
        MainDialog::SetUp();
        // Installed before Show, so every tick the dialog takes comes from g_tick.
        SetTickSource(&TestTick);
        Show();
        // Hands the dialog the speed, IO and sensor windows. The list ends with a null entry.
        m_dialog->SetCurves({&m_speed, &m_io, &m_sensor, nullptr});
        // A ten-minute recording whose first frame is kFirst, so Feed's frame times fall inside
        // it.
        PlayInfo info{};
        info.start.wYear = 2026;
        info.start.wMonth = 3;
        info.start.wDay = 9;
        info.start.wHour = 8;
        info.durationMs = 600000;
        info.firstFrameTime = kFirst;
        m_dialog->SetCurrentFileGroup(info);
    }
    void TearDown() override {
        // The tick source is removed before the base fixture destroys the dialog.
        SetTickSource(nullptr);
        MainDialog::TearDown();
    }
    // Feeds a block as the engine would and lets the dialog handle what was posted.
    int Feed(const QByteArray& block, int length, uint64_t time = kFirst) {
        // Returns how many parts the block posted. The posted parts are handled only by the
        // processEvents that follows.
        const int posted = CTressloDlg::OnFrameInfo(
            reinterpret_cast<const uint8_t*>(block.constData()), length, time);
        QCoreApplication::processEvents();
        return posted;
    }

    CWndSpeedCurve m_speed;
    CWndIO m_io;
    CWndSensor m_sensor;
};

TEST_F(FrameInfo, InvalidFixStillMovesTheStatusPartToByte48) {
    // Flags 5 name the GPS and status parts. The invalid GPS part is skipped but still counted, so
    // status is read at 4 + 44 = 48, and only the status part is posted.
    GpsInfo invalid = Fix(5000);
    invalid.valid = 0;
    StatusInfo status{};
    status.acc = 1;
    status.ioMask = 0x05;
    const QByteArray block = BlockBuilder(5).Add(invalid).Add(status).bytes;
    EXPECT_EQ(Feed(block, block.size()), 1);
    EXPECT_EQ(m_dialog->LatestStatus().acc, 1);
    EXPECT_EQ(m_dialog->LatestStatus().ioMask, 0x05);
    EXPECT_TRUE(m_speed.Curve().IsEmpty()) << "no fix, no speed";
    EXPECT_EQ(g_map.vehicleUpdates, 0);
}

TEST_F(FrameInfo, SensorEntryWithDivisorZeroIsNotPosted) {
    GSensorInfo entry{};
    entry.x = 100;
    const QByteArray block = BlockBuilder(2).Add(entry).bytes;
    // With divisor 0 nothing is posted. With divisor 512, x 100 is stored as 200 in the sensor
    // window's one series.
    EXPECT_EQ(Feed(block, block.size()), 0);
    entry.divisor = 512;
    const QByteArray good = BlockBuilder(2).Add(entry).bytes;
    EXPECT_EQ(Feed(good, good.size()), 1);
    ASSERT_EQ(m_sensor.Series().size(), 1u);
    EXPECT_EQ(m_sensor.Series()[0].x.size(), 1u);
    EXPECT_EQ(m_sensor.Series()[0].x[0].value, 200);
}

struct LengthCase {
    const char* name;
    int length;
    int posted;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameInfoLength : public FrameInfo, public ::testing::WithParamInterface<LengthCase> {};

// A block of all three parts: 4 + 44 + 24 + 28 = 100 bytes.
TEST_P(FrameInfoLength, ReadsOnlyThePartsTheLengthHolds) {
    GSensorInfo entry{};
    entry.divisor = 1024;
    StatusInfo status{};
    status.ioMask = 0x80;
    QByteArray block = BlockBuilder(7).Add(Fix(3000)).Add(entry).Add(status).bytes;
    // 400 zero bytes after the 100 bytes of parts. The 5000 length still asks for more than the
    // buffer holds.
    block.append(400, '\0');
    // Each part is read only when the length holds all of it: 47 cuts the GPS part (48 needed), 71
    // cuts the sensor part (72 needed), 99 cuts the status part (100 needed). Lengths of 0, 4 and
    // below zero post nothing.
    EXPECT_EQ(Feed(block, GetParam().length), GetParam().posted);
    // ioMask 0x80 shows only when the status part was read in full.
    EXPECT_EQ(m_dialog->LatestStatus().ioMask, GetParam().posted == 3 ? 0x80 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, FrameInfoLength,
    ::testing::Values(LengthCase{"empty", 0, 0}, LengthCase{"header_only", 4, 0},
                      LengthCase{"gps_cut", 47, 0}, LengthCase{"gps_whole", 48, 1},
                      LengthCase{"sensor_cut", 71, 1}, LengthCase{"status_cut", 99, 2},
                      LengthCase{"whole", 100, 3}, LengthCase{"over_316", 5000, 3},
                      LengthCase{"negative", -5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Thirty GPS parts, 200 ticks and 200000 frame-time units apart. The speed curve takes each one,
// while the map is moved only three times over the 6000 ticks.
TEST_F(FrameInfo, MapMovesOncePerCarTimeoutWhileTheSpeedCurveTakesEveryFix) {
    CSetting::Instance()->SetMapParam(0, 0, 0);
    for (int i = 1; i <= 30; ++i) {
        g_tick += 200;
        const QByteArray block = BlockBuilder(1).Add(Fix(6543)).bytes;
        Feed(block, block.size(), kFirst + static_cast<uint64_t>(i) * 200000);
    }
    EXPECT_EQ(g_map.vehicleUpdates, 3);
    EXPECT_EQ(m_speed.Curve().Points().size(), 30u);
    EXPECT_EQ(m_dialog->LatestSpeed(), 6543);
    EXPECT_EQ(g_map.label, u"65.4 km/h");
    // Both label and direction come from the last update.
    EXPECT_EQ(g_map.direction, 2);
    // The saved centre follows the vehicle, with a decimal point.
    QString longitude, latitude, page;
    int type = 0, zoom = 0;
    CSetting::Instance()->GetMapParam(&type, &page, &longitude, &latitude, &zoom);
    // Each map update also saves the vehicle's position as the map centre, written with seven
    // decimals.
    EXPECT_EQ(longitude, QStringLiteral("116.2500000"));
    EXPECT_EQ(latitude, QStringLiteral("39.5000000"));
}

TEST_F(FrameInfo, StoppedPlayForgetsTheStatusPart) {
    StatusInfo status{};
    status.acc = 1;
    status.signal = 1;
    const QByteArray block = BlockBuilder(4).Add(status).bytes;
    Feed(block, block.size());
    EXPECT_EQ(m_dialog->LatestStatus().signal, 1);
    // Clearing the vehicle puts the status back to acc 255 and signal 0.
    m_dialog->ClearMapVehicle();
    EXPECT_EQ(m_dialog->LatestStatus().acc, 255);
    EXPECT_EQ(m_dialog->LatestStatus().signal, 0);
    // The next vehicle popup shows no status of the recording before.
    g_tick += 5000;
    const QByteArray fix = BlockBuilder(1).Add(Fix(1000)).bytes;
    Feed(fix, fix.size());
    ASSERT_EQ(g_map.vehicleUpdates, 1);
    EXPECT_FALSE(QString::fromStdU16String(g_map.popup).contains(Text(63000)));
}

TEST_F(FrameInfo, PartsPostedBeforeAStopKeepOffTheClearedMap) {
    g_tick += 5000;
    StatusInfo status{};
    status.acc = 1;
    status.ioMask = 0x03;
    const QByteArray block = BlockBuilder(5).Add(Fix(4650)).Add(status).bytes;
    // Posted by the engine while it played, taken in only after the stop.
    ASSERT_EQ(CTressloDlg::OnFrameInfo(reinterpret_cast<const uint8_t*>(block.constData()),
                                       block.size(), kFirst),
              2);
    m_dialog->ClearMapVehicle();
    QCoreApplication::processEvents();
    // Parts posted before the stop neither move the map nor restore the status.
    EXPECT_EQ(g_map.vehicleUpdates, 0) << "the stopped play's vehicle came back";
    EXPECT_EQ(m_dialog->LatestStatus().acc, 255);
    // The curves keep what the recording held up to the stop.
    EXPECT_EQ(m_speed.Curve().Points().size(), 1u);
    EXPECT_EQ(m_io.Line(0).Points().size(), 1u);
    // The next play's fixes move the map again.
    g_tick += 5000;
    // The same block, fed after a tick step, moves the map and sets the status again.
    Feed(block, block.size());
    EXPECT_EQ(g_map.vehicleUpdates, 1);
    EXPECT_EQ(m_dialog->LatestStatus().acc, 1);
}

// ---- the recording context menu and the file commands --------------------------------------

FileGroupCopy HandMadeGroup() {
    // Three paths: one with forward slashes, one with no separator, one with backslashes. Channels
    // 0, 1 and 5 appear in the menu as 1, 2 and 6. The copy starts zeroed and strncpy writes at
    // most AV_PATH_SIZE - 1 bytes, so each path keeps a terminator.
    FileGroupCopy copy{};
    const char* paths[] = {"/rec/2026-03-09/ch1.avi", "nameonly.avi", "C:\\rec\\ch3.avi"};
    for (int i = 0; i < 3; ++i) {
        std::strncpy(copy.group.paths[i], paths[i], AV_PATH_SIZE - 1);
        copy.group.channels[i] = i == 2 ? 5 : i;
    }
    copy.group.count = 3;
    return copy;
}

// Each entry's text and command number, with -1 for an entry that opens a submenu.
std::vector<std::pair<QString, int>> Items(const QMenu* menu) {
    std::vector<std::pair<QString, int>> items;
    for (const QAction* action : menu->actions())
        items.emplace_back(action->text(), action->menu() ? -1 : action->data().toInt());
    return items;
}

TEST(RecordMenu, RemoveThenCopyAndDeleteSubmenusWithOneItemPerNamedFile) {
    QMenu menu;
    CTressloDlg::BuildRecordMenu(&menu, HandMadeGroup());
    using Items_t = std::vector<std::pair<QString, int>>;
    // Remove (32799), then the copy submenu (text 20604), then the delete submenu (text 10039).
    EXPECT_EQ(Items(&menu), (Items_t{{Text(10040), 32799}, {Text(20604), -1}, {Text(10039), -1}}));
    const QString channel = Text(10004);
    // The path without a separator gets no item; the slots keep their commands.
    EXPECT_EQ(Items(menu.actions()[1]->menu()),
              (Items_t{{channel + QStringLiteral("1:ch1.avi"), 32800},
                       {channel + QStringLiteral("6:ch3.avi"), 32802}}));
    EXPECT_EQ(Items(menu.actions()[2]->menu()),
              (Items_t{{Text(20600), 32798},
                       {channel + QStringLiteral("1:ch1.avi"), 32789},
                       {channel + QStringLiteral("6:ch3.avi"), 32791}}));
}

// The video view as the search sees it: what it was told.
struct FakeVideo : IVideoView {
    // Counts StopPlay calls, keeps the last play list and reports `playing` as the play index.
    void StopPlay() override { ++stops; }
    void SetPluginName(const char*) override {}
    void SetPlayList(const FileGroupList& l) override { list = l; }
    void PlayFile(const QString&) override {}
    int GetPlayIndex() const override { return playing; }
    int stops = 0;
    int playing = -1;
    FileGroupList list;
};

// Normal recordings only: the play list is not list A.
struct NormalOnly : IFileTypePanel {
    void EnableControls(bool) override {}
    bool IsAlarmFilter() const override { return false; }
    int GetAlarmType() const override { return 0; }
    int GetHourMask() const override { return -1; }
    void RefreshLayout(const std::map<int, QString>&) override {}
};

// The dialog whose menu picks a command and whose save dialog answers a path.
class CommandDialog : public TestDialog {
public:
    // Command number RunMenu picks. When no entry carries it, RunMenu returns null, as QMenu::exec
    // does for a dismissed menu.
    int menuChoice = 0;
    int menusRun = 0;
    QString copyTarget;
    QString proposed;
    // What happens while the menu is open, before its item is chosen.
    std::function<void()> whileOpen;

protected:
    // Counts each run and calls whileOpen first, then searches the menu and its submenus breadth
    // first for the entry whose data equals menuChoice.
    QAction* RunMenu(QMenu* menu) override {
        ++menusRun;
        if (whileOpen)
            whileOpen();
        std::vector<QMenu*> menus{menu};
        for (size_t i = 0; i < menus.size(); ++i) {
            for (QAction* action : menus[i]->actions()) {
                if (action->menu())
                    menus.push_back(action->menu());
                else if (action->data().toInt() == menuChoice)
                    return action;
            }
        }
        return nullptr;
    }
    // Records the name offered to the save dialog and answers copyTarget. An empty answer acts as
    // a cancelled save dialog.
    QString AskCopyTarget(const QString& name) override {
        proposed = name;
        return copyTarget;
    }
};

// MD5 of every file under the folder, keyed by path. A file that cannot be opened is left out.
std::map<std::string, QByteArray> Digests(const std::string& folder) {
    std::map<std::string, QByteArray> digests;
    QDirIterator it(QString::fromStdString(folder), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            digests[path.toStdString()] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
    }
    return digests;
}

// The message a channel window posts for its window `slot`: the command, the slot and the
// recording it shows.
std::unique_ptr<CMessageEvent> FileMessage(int message, int slot, const FileGroupCopy& shown) {
    // The first command number depends on the message, and the window's slot is added to it. The
    // slot also travels in lParam, and the recording shown travels as its raw bytes.
    const int first = message == WM_FILE_DELETE ? ID_FILE_DELETE_FIRST : ID_FILE_COPY_FIRST;
    return std::make_unique<CMessageEvent>(
        message, static_cast<uintptr_t>(first + slot), slot,
        QByteArray(reinterpret_cast<const char*>(&shown), sizeof shown));
}

class FileCommands : public MainDialog {
protected:
    // The recorder format of the card: one file per channel unless a fixture says otherwise.
    std::string m_format = "maple";

    // Initialised once for the whole suite rather than per test.
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        MainDialog::SetUp();
        m_card = m_cards.file("card");
        testsupport::ProgramResult run;
        // One day, four channels, two normal recordings and one alarm recording, two units long,
        // with no GPS.
        ASSERT_TRUE(testsupport::RunProgram({testsupport::BinDir() + "mkrec",
                                             "--format",
                                             m_format,
                                             "--days",
                                             "1",
                                             "--first-day",
                                             "2026-03-09",
                                             "--channels",
                                             "4",
                                             "--recordings",
                                             "2",
                                             "--alarms",
                                             "1",
                                             "--length",
                                             "2",
                                             "--alarm-length",
                                             "2",
                                             "--no-gps",
                                             "--out",
                                             m_card},
                                            &run))
            << run.err;
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // m_dialog owns the dialog. m_commands is only a typed alias for setting menu and save
        // answers.
        m_commands = new CommandDialog;
        m_dialog.reset(m_commands);
        m_dialog->OnInitDialog();
        m_dialog->setWindowState(Qt::WindowNoState);
        m_dialog->resize(1100, 800);
        m_dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        ListCard();
        CFolderSearch& search = m_dialog->Search();
        // n0, a0, n1 in list A; n0, n1 in the play list.
        ASSERT_EQ(search.GroupsA().size(), 3u);
        ASSERT_EQ(search.PlayList().size(), 2u);
        // The chosen recording is found by what it is: the second of the play list and the third
        // of list A.
        m_chosen = search.PlayList()[1];
        ASSERT_TRUE(CFolderSearch::SameGroup(search.GroupsA()[2], m_chosen));
        ASSERT_EQ(m_chosen.group.count, 4);
        // Digests taken after the search, so Touched reports only what a command changed. The
        // boxes from setup are dropped.
        m_before = Digests(m_card);
        m_boxes.clear();
    }
    // The card searched and listed through the normal-only filter.
    void ListCard() {
        CFolderSearch& search = m_dialog->Search();
        SearchViews views = search.Views();
        views.video = &m_video;
        // Remembered on the first call, since afterwards the views hold &m_normalOnly. A second
        // ListCard must search with the dialog's own view again.
        if (!m_dialogFileType)
            m_dialogFileType = views.fileType;
        views.fileType = m_dialogFileType;
        search.SetViews(views);
        search.StartSearch(QString::fromStdString(m_card), true);
        Settle();
        views.fileType = &m_normalOnly;
        search.SetViews(views);
        search.RefreshList(0);
        Settle();
    }
    // Pumps events until neither the search nor the loading window is active, for at most 120
    // seconds.
    void Settle() {
        QElapsedTimer timer;
        timer.start();
        while ((m_dialog->Search().IsSearching() || m_dialog->IsLoadingVisible()) &&
               !timer.hasExpired(120000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }
    std::string Path(int slot) const { return m_chosen.group.paths[slot]; }
    // "Channel3:<path>" of the chosen recording's slot, as the delete boxes name it.
    QString ChannelLine(int slot, const std::string& path) const {
        // Channel numbers are shown one above the stored channel.
        return Text(10004) + QString::number(m_chosen.group.channels[slot] + 1) + QLatin1Char(':') +
               QString::fromStdString(path);
    }
    // Waits for the copy on its worker to end.
    bool CopyEnded() {
        return QTest::qWaitFor([&] { return !m_dialog->CopyJob()->IsRunning(); }, 60000);
    }
    // The files that changed or went since the search.
    std::vector<std::string> Touched() const {
        const auto now = Digests(m_card);
        std::vector<std::string> touched;
        for (const auto& [path, digest] : m_before) {
            const auto at = now.find(path);
            if (at == now.end() || at->second != digest)
                touched.push_back(path);
        }
        return touched;
    }

    TempDir m_cards;
    std::string m_card;
    CommandDialog* m_commands = nullptr;
    FakeVideo m_video;
    NormalOnly m_normalOnly;
    // The dialog's own file-type view, which the search starts with.
    decltype(SearchViews::fileType) m_dialogFileType = nullptr;
    FileGroupCopy m_chosen{};
    std::map<std::string, QByteArray> m_before;
};

// The window's index names the file of the recording the message carries; the recording is
// found by what it is (the second of the play list, the third of list A), not by an index.
TEST_F(FileCommands, DeleteOneChannelTouchesOnlyThatFileOfTheChosenRecording) {
    m_answers = {IDOK};
    // Slot 2's delete, answered OK: a question naming the file and ending with text 20603, then a
    // result line of the channel, text 20601 and a newline.
    m_dialog->OnMessage(*FileMessage(WM_FILE_DELETE, 2, m_chosen));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[0].contains(QString::fromStdString(Path(2)))) << m_boxes[0].toStdString();
    EXPECT_TRUE(m_boxes[0].endsWith(Text(20603)));
    EXPECT_EQ(m_boxes[1],
              ChannelLine(2, Path(2)) + QLatin1Char(' ') + Text(20601) + QLatin1Char('\n'));
    EXPECT_EQ(Touched(), std::vector<std::string>{Path(2)});
    // Playback is stopped before the file goes.
    EXPECT_GT(m_video.stops, 0);
    // The recording keeps its three other files, in order, in list A and the play list.
    const FileGroupList a = m_dialog->Search().GroupsA();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2].group.count, 3);
    // The old slot 3 moves down into slot 2 with its channel, leaving three files in order.
    EXPECT_EQ(std::string(a[2].group.paths[2]), Path(3));
    EXPECT_EQ(a[2].group.channels[2], m_chosen.group.channels[3]);
    EXPECT_EQ(m_dialog->Search().PlayList()[1].group.count, 3);
    EXPECT_EQ(a[1].group.count, 4) << "the alarm recording between them is untouched";
}

// The question carries the warning sign; a file the system keeps (its folder may not be
// written) is named with why in the result, which then carries the warning sign too.
TEST_F(FileCommands, AFileThatCannotBeDeletedSaysWhy) {
    const std::string folder = PathFolder(Path(2));
    // A read-only folder makes the delete fail. The folder is made writable again before any
    // ASSERT can end the test, so the temporary folder can still be removed.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    m_answers = {IDOK};
    {
        testsupport::NoPermissionOverride noOverride;
        m_dialog->OnMessage(*FileMessage(WM_FILE_DELETE, 2, m_chosen));
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_types[0] & MB_ICONWARNING, unsigned(MB_ICONWARNING)) << "the question";
    // The result names the file with text 20602 and the system's reason.
    EXPECT_EQ(m_boxes[1], ChannelLine(2, Path(2)) + QLatin1Char(' ') + Text(20602) +
                              QStringLiteral(": Permission denied\n"));
    EXPECT_EQ(m_types[1] & MB_ICONWARNING, unsigned(MB_ICONWARNING)) << "the result";
    EXPECT_TRUE(Touched().empty());
    EXPECT_EQ(m_dialog->Search().GroupsA()[2].group.count, 4) << "the recording keeps its files";
}

TEST_F(FileCommands, DeleteAllStopsPlayAndTakesTheRecordingOutOfTheLists) {
    // Delete-all picked from the menu of play-list entry 1 while that entry plays.
    m_commands->menuChoice = CTressloDlg::ID_DELETE_ALL;
    m_answers = {IDOK};
    m_video.playing = 1;
    CMessageEvent menu(WM_SHOW_MENU, 1, 0);
    m_dialog->OnMessage(menu);
    EXPECT_EQ(m_commands->menusRun, 1);
    EXPECT_GT(m_video.stops, 0);
    std::vector<std::string> all{Path(0), Path(1), Path(2), Path(3)};
    std::vector<std::string> touched = Touched();
    std::sort(all.begin(), all.end());
    std::sort(touched.begin(), touched.end());
    EXPECT_EQ(touched, all);
    ASSERT_EQ(m_boxes.size(), 2u);
    // One result line per deleted file, four in all.
    EXPECT_EQ(m_boxes[1].count(Text(20601)), 4);
    const FileGroupList a = m_dialog->Search().GroupsA();
    ASSERT_EQ(a.size(), 2u);
    for (const FileGroupCopy& g : a)
        EXPECT_FALSE(CFolderSearch::SameGroup(g, m_chosen));
    for (const FileGroupCopy& g : m_dialog->Search().GroupsB())
        EXPECT_FALSE(CFolderSearch::SameGroup(g, m_chosen));
    // The recording leaves list A, list B and the play list, which keeps one entry.
    EXPECT_EQ(m_dialog->Search().PlayList().size(), 1u);
}

TEST_F(FileCommands, CancelledDeleteAndARecordingNoLongerListedTouchNothing) {
    // Cancel ends the command after the question alone.
    m_answers = {IDCANCEL};
    m_dialog->OnMessage(*FileMessage(WM_FILE_DELETE, 0, m_chosen));
    EXPECT_EQ(m_boxes.size(), 1u);
    // A recording the lists no longer hold: a box names the file the menu named, under the
    // warning sign, and nothing else happens.
    FileGroupCopy gone = m_chosen;
    // A longer duration stops the recording from matching the one listed, so it counts as no
    // longer listed.
    gone.group.durationMs += 1000;
    m_dialog->OnMessage(*FileMessage(WM_FILE_DELETE, 1, gone));
    ASSERT_EQ(m_boxes.size(), 2u);
    // The warning box fills %s with the line of the channel and file the command named.
    EXPECT_EQ(m_boxes[1], Text(CTressloDlg::kTextNoLongerListed)
                              .replace(QStringLiteral("%s"), ChannelLine(1, Path(1))));
    EXPECT_EQ(m_types[1] & MB_ICONWARNING, unsigned(MB_ICONWARNING));
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 2, gone));
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_TRUE(m_boxes[2].contains(ChannelLine(2, Path(2)))) << m_boxes[2].toStdString();
    // A command that is not the window's, a block that is no recording and a tenth window are
    // ignored.
    CMessageEvent otherCommand(
        WM_FILE_DELETE, ID_FILE_DELETE_FIRST + 1, 0,
        QByteArray(reinterpret_cast<const char*>(&m_chosen), sizeof m_chosen));
    m_dialog->OnMessage(otherCommand);
    // 100 bytes are too few to carry a recording.
    CMessageEvent shortBlock(WM_FILE_DELETE, ID_FILE_DELETE_FIRST, 0, QByteArray(100, 'x'));
    m_dialog->OnMessage(shortBlock);
    // Slot kFileCommandWindows lies one past the last window.
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, kFileCommandWindows, m_chosen));
    // A menu request for 7 runs no menu.
    CMessageEvent menu(WM_SHOW_MENU, 7, 0);
    m_dialog->OnMessage(menu);
    EXPECT_EQ(m_commands->menusRun, 0);
    EXPECT_EQ(m_boxes.size(), 3u);
    EXPECT_TRUE(Touched().empty());
    EXPECT_EQ(m_dialog->Search().GroupsA().size(), 3u);
}

TEST_F(FileCommands, RemoveFromListTakesTheChosenRecordingNotListAsEntryOfThatIndex) {
    // Remove-from-list picks the chosen recording of play-list entry 1 rather than list A's entry
    // 1, which is the alarm recording.
    m_commands->menuChoice = CTressloDlg::ID_REMOVE_FROM_LIST;
    CMessageEvent menu(WM_SHOW_MENU, 1, 0);
    m_dialog->OnMessage(menu);
    Settle();
    const FileGroupList before = m_dialog->Search().GroupsB();
    const FileGroupList a = m_dialog->Search().GroupsA();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_TRUE(CFolderSearch::SameGroup(a[0], before[0]));
    // List A keeps the two other recordings in list B's order, deletes nothing and asks nothing.
    EXPECT_TRUE(CFolderSearch::SameGroup(a[1], before[1])) << "the alarm recording stays";
    EXPECT_TRUE(Touched().empty());
    EXPECT_TRUE(m_boxes.empty());
}

// The record menu's recording leaves the list while the menu is open: each of its commands
// says so, naming the file, and touches nothing.
TEST_F(FileCommands, RecordMenuOfARecordingThatLeftTheListSaysSo) {
    m_commands->copyTarget = QString::fromStdString(m_cards.file("copy.avi"));
    // The chosen recording is taken out of the search while the menu is open, before its command
    // runs.
    m_commands->whileOpen = [this] { m_dialog->Search().RemoveGroup(m_chosen, false); };
    const int commands[] = {CTressloDlg::ID_DELETE_CHANNEL + 2, CTressloDlg::ID_COPY_CHANNEL + 2,
                            CTressloDlg::ID_DELETE_ALL, CTressloDlg::ID_REMOVE_FROM_LIST};
    for (const int command : commands) {
        SCOPED_TRACE(command);
        m_boxes.clear();
        m_commands->menuChoice = command;
        CMessageEvent menu(WM_SHOW_MENU, 1, 0);
        m_dialog->OnMessage(menu);
        Settle();
        ASSERT_EQ(m_boxes.size(), 1u);
        // Channel commands name slot 2. Delete-all and remove-from-list name slot 0, the
        // recording's first file.
        const int slot = command == CTressloDlg::ID_DELETE_CHANNEL + 2 ||
                                 command == CTressloDlg::ID_COPY_CHANNEL + 2
                             ? 2
                             : 0;
        EXPECT_EQ(m_boxes[0], Text(CTressloDlg::kTextNoLongerListed)
                                  .replace(QStringLiteral("%s"), ChannelLine(slot, Path(slot))));
        // No save dialog was opened, so nothing was offered for a copy.
        EXPECT_TRUE(m_commands->proposed.isEmpty()) << "a copy was asked for";
        // Back in the list for the next command.
        ListCard();
        ASSERT_EQ(m_dialog->Search().PlayList().size(), 2u);
    }
    EXPECT_TRUE(Touched().empty());
    // The copy target set above was never written.
    EXPECT_FALSE(QFileInfo::exists(m_commands->copyTarget));
}

TEST_F(FileCommands, CopyOfAChannelFileGoesWhereTheOperatorChose) {
    TempDir out;
    m_commands->copyTarget = QString::fromStdString(out.file("copy.avi"));
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 2, m_chosen));
    ASSERT_TRUE(CopyEnded());
    // The save dialog is offered the source file's own name. The one box is text 20607 and the
    // target.
    EXPECT_EQ(m_commands->proposed, QFileInfo(QString::fromStdString(Path(2))).fileName());
    EXPECT_EQ(m_boxes,
              std::vector<QString>{Text(20607) + QLatin1Char('\n') + m_commands->copyTarget});
    EXPECT_EQ(testsupport::ReadFileBytes(out.file("copy.avi")),
              testsupport::ReadFileBytes(Path(2)));
    EXPECT_TRUE(Touched().empty());
}

// The operator said yes to replacing a file in the save dialog: the copy replaces it whole,
// and nothing of the copy's writing is left beside it.
TEST_F(FileCommands, CopyReplacesTheFileTheOperatorAgreedTo) {
    TempDir out;
    ASSERT_TRUE(testsupport::WriteFileText(out.file("old.avi"), "an older file"));
    m_commands->copyTarget = QString::fromStdString(out.file("old.avi"));
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 1, m_chosen));
    ASSERT_TRUE(CopyEnded());
    EXPECT_EQ(m_boxes,
              std::vector<QString>{Text(20607) + QLatin1Char('\n') + m_commands->copyTarget});
    // The old file is replaced whole by the source's bytes.
    EXPECT_EQ(testsupport::ReadFileBytes(out.file("old.avi")), testsupport::ReadFileBytes(Path(1)));
    // Nothing but the target remains in the folder: no partly written or temporary file.
    EXPECT_EQ(QDir(QString::fromStdString(out.path()))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("old.avi")});
}

// A copy that fails or is cancelled leaves nothing under the target's name, and says so
// unless the operator cancelled.
TEST_F(FileCommands, FailedCopyLeavesNothingUnderTheNameAndSaysSo) {
    TempDir out;
    // A file where the folder should be: nothing can be written there.
    const QString notAFolder = QString::fromStdString(out.file("plain"));
    ASSERT_TRUE(testsupport::WriteFileText(notAFolder.toStdString(), "x"));
    // A path through a plain file, so the copy cannot create its target.
    m_commands->copyTarget = notAFolder + QStringLiteral("/copy.avi");
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 0, m_chosen));
    EXPECT_TRUE(CopyEnded());
    // What failed, and why on the next line.
    ASSERT_EQ(m_boxes.size(), 1u);
    // Text 20608, then the target, a colon and the reason on the next line.
    EXPECT_TRUE(m_boxes[0].startsWith(Text(20608) + "\n" + m_commands->copyTarget + ": "))
        << m_boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_commands->copyTarget));
    EXPECT_TRUE(Touched().empty());
}

TEST_F(FileCommands, CancelledCopyLeavesNothingUnderTheName) {
    TempDir out;
    m_commands->copyTarget = QString::fromStdString(out.file("copy.avi"));
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 0, m_chosen));
    // The copy shows a visible progress dialog while its worker runs.
    ASSERT_NE(m_dialog->CopyJob()->Progress(), nullptr);
    EXPECT_TRUE(m_dialog->CopyJob()->Progress()->isVisible());
    EXPECT_FALSE(testsupport::SaveTestShot(m_dialog->CopyJob()->Progress(),
                                           QStringLiteral("channel_copy_progress"))
                     .isEmpty());
    // Cancel before the worker's end is heard of; a second copy waits for the first to end.
    m_dialog->CopyJob()->Cancel();
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 1, m_chosen));
    EXPECT_TRUE(CopyEnded());
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(CTressloDlg::kTextCopyRuns)});
    // The cancelled copy leaves the output folder empty.
    EXPECT_TRUE(QDir(QString::fromStdString(out.path()))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_TRUE(Touched().empty());
}

// The ".mdv" recorder writes one file for every channel of a moment.
class OneFileForEveryChannel : public FileCommands {
protected:
    // Set before SetUp runs, so mkrec writes the "larch" format.
    OneFileForEveryChannel() { m_format = "larch"; }
    // The box text with %s filled as "1 <to> 4", the channel range the file holds.
    QString HoldsAll() const {
        QString text = Text(CTressloDlg::kTextFileHoldsChannels);
        return text.replace(QStringLiteral("%s"),
                            QStringLiteral("1 %1 4").arg(Text(CTressloDlg::kTextChannelsTo)));
    }
};

// Deleting one channel of such a file says the file holds channels 1 to 4 and all of them go;
// the file is deleted once and named once in the question and in the result.
TEST_F(OneFileForEveryChannel, DeletingOneChannelSaysAllGoAndDeletesTheFileOnce) {
    // Every slot of such a recording names the same file.
    for (int slot = 1; slot < 4; ++slot)
        ASSERT_EQ(Path(slot), Path(0));
    // 0 sends the single-channel delete for slot 2; ID_DELETE_ALL goes through the menu. Both are
    // cancelled, so nothing is deleted yet.
    for (const int menuChoice : {0, static_cast<int>(CTressloDlg::ID_DELETE_ALL)}) {
        SCOPED_TRACE(menuChoice);
        m_answers = {IDCANCEL};
        m_boxes.clear();
        if (menuChoice) {
            m_commands->menuChoice = menuChoice;
            CMessageEvent menu(WM_SHOW_MENU, 1, 0);
            m_dialog->OnMessage(menu);
        } else {
            m_dialog->OnMessage(*FileMessage(WM_FILE_DELETE, 2, m_chosen));
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        // The shared file is named once in the question.
        EXPECT_EQ(m_boxes[0].count(QString::fromStdString(Path(0))), 1) << m_boxes[0].toStdString();
        EXPECT_TRUE(m_boxes[0].contains(HoldsAll())) << m_boxes[0].toStdString();
        // The file's line names the channel chosen; delete-all names the file's first.
        EXPECT_TRUE(m_boxes[0].startsWith(ChannelLine(menuChoice ? 0 : 2, Path(0)) + '\n'))
            << m_boxes[0].toStdString();
    }
    EXPECT_TRUE(Touched().empty());
    m_answers = {IDOK};
    m_boxes.clear();
    // Answered OK, the single-channel delete removes the whole file once and lists each of its
    // four channels in the result.
    m_dialog->OnMessage(*FileMessage(WM_FILE_DELETE, 2, m_chosen));
    ASSERT_EQ(m_boxes.size(), 2u);
    // Every channel that went, one line each.
    QString deleted;
    for (int slot = 0; slot < 4; ++slot)
        deleted += ChannelLine(slot, Path(0)) + QLatin1Char(' ') + Text(20601) + QLatin1Char('\n');
    EXPECT_EQ(m_boxes[1], deleted);
    EXPECT_EQ(Touched(), std::vector<std::string>{Path(0)});
    for (const FileGroupCopy& g : m_dialog->Search().GroupsA())
        EXPECT_FALSE(CFolderSearch::SameGroup(g, m_chosen));
}

struct RefusedCopy {
    const char* name;
    // The target from the source's path and the test's scratch folder.
    std::function<QString(const QString& source, const std::string& scratch)> target;
    std::vector<int> boxes;
};

void PrintTo(const RefusedCopy& c, std::ostream* os) {
    *os << c.name;
}

class CopyRefused : public FileCommands, public ::testing::WithParamInterface<RefusedCopy> {};

TEST_P(CopyRefused, LeavesTheSourceAlone) {
    TempDir scratch;
    m_commands->copyTarget = GetParam().target(QString::fromStdString(Path(0)), scratch.path());
    m_dialog->OnMessage(*FileMessage(WM_FILE_COPY, 0, m_chosen));
    EXPECT_TRUE(CopyEnded());
    std::vector<QString> boxes;
    // A refused name is shown with the box.
    for (int number : GetParam().boxes)
        boxes.push_back(Text(number) + QLatin1Char('\n') + m_commands->copyTarget);
    EXPECT_EQ(m_boxes, boxes);
    EXPECT_TRUE(Touched().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CopyRefused,
    ::testing::Values(
        RefusedCopy{"the_source", [](const QString& s, const std::string&) { return s; }, {}},
        RefusedCopy{"through_dot_dot",
                    [](const QString& s, const std::string&) {
                        const QFileInfo info(s);
                        return info.absolutePath() + QStringLiteral("/../") + info.dir().dirName() +
                               QLatin1Char('/') + info.fileName();
                    },
                    {}},
        RefusedCopy{"through_a_link",
                    [](const QString& s, const std::string& scratch) {
                        const QString link = QString::fromStdString(scratch + "link");
                        QFile::link(QFileInfo(s).absolutePath(), link);
                        return link + QLatin1Char('/') + QFileInfo(s).fileName();
                    },
                    {}},
        RefusedCopy{"cancelled", [](const QString&, const std::string&) { return QString(); }, {}},
        RefusedCopy{"over_259_bytes",
                    [](const QString&, const std::string& scratch) {
                        // A name of 260 characters gets box 93301.
                        return QString::fromStdString(scratch) + QString(260, QLatin1Char('x'));
                    },
                    {93301}}),
    [](const auto& info) { return std::string(info.param.name); });

// The operator's first view: a recorder folder of two days searched, the first day listed.
TEST_F(MainDialog, ShotAfterSearchingARecorderFolder) {
    // The MainDialog fixture does not initialise the player library, so this test does it itself.
    AVPLAY_Initialize();
    TempDir cards;
    const std::string card = cards.file("card");
    testsupport::ProgramResult run;
    // Two days, four channels, three recordings each, three units long.
    ASSERT_TRUE(testsupport::RunProgram(
        {testsupport::BinDir() + "mkrec", "--format", "aspen", "--days", "2", "--first-day",
         "2026-03-09", "--channels", "4", "--recordings", "3", "--length", "3", "--out", card},
        &run))
        << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    TestDialog& dialog = Show(QSize(1280, 800));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GetFilePanel()->isVisible(); }, 10000));
    dialog.Search().StartSearch(QString::fromStdString(card), true);
    QElapsedTimer timer;
    timer.start();
    while ((dialog.Search().IsSearching() || dialog.IsLoadingVisible()) &&
           !timer.hasExpired(120000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.Search().GroupsA().empty());
    EXPECT_TRUE(m_boxes.empty());
    const auto& dates = dialog.GetFilePanel()->GetCalendar()->GetDates();
    EXPECT_EQ(dates.size(), 2u);
    EXPECT_FALSE(
        testsupport::SaveTestShot(&dialog, QStringLiteral("main_window_searched")).isEmpty());
    // The dialog is destroyed before the player library is shut down.
    m_dialog.reset();
    AVPLAY_UnInitialize();
}

// ---- recordings chosen in the file panel play in the video panel ---------------------------

// Ten 4-channel recordings of small pictures with a route, on one day; written once.
const std::string& PlayFolder(std::string* error) {
    // A function-local static, so the recordings are written once per process and shared by every
    // PlayRoad test. The TempDir is never deleted; RemoveAtExit clears its folder when the process
    // exits.
    static TempDir* cards = [] {
        auto* dir = new TempDir;
        dir->RemoveAtExit();  // never destroyed
        return dir;
    }();
    static const std::string card = cards->file("card");
    // The first run's outcome is kept, so every later call reports the same error rather than
    // running mkrec again. Empty means success.
    static std::string failure = [] {
        testsupport::ProgramResult run;
        if (!testsupport::RunProgram(
                {testsupport::BinDir() + "mkrec", "--format", "maple", "--days", "1", "--first-day",
                 "2026-03-09", "--channels", "4", "--recordings", "10", "--alarms", "0", "--length",
                 "4", "--size", "176x144", "--out", card},
                &run))
            return "mkrec did not run: " + run.err;
        return run.exitCode == 0 ? std::string() : "mkrec failed: " + run.err;
    }();
    *error = failure;
    return card;
}

// The dialog with the video view's answers open to the test.
class PlayDialog : public CTressloDlg {
public:
    // The using declarations make these members callable by the tests.
    PlayDialog() : CTressloDlg(nullptr, &TestMap()) {}
    using CTressloDlg::IsConverting;
    using CTressloDlg::PlayingTerminal;
    using CTressloDlg::PlayPositionMs;
};

class PlayRoad : public MainDialog {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        MainDialog::SetUp();
        // Window contents are read back from the screen, which needs the xcb platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (an X display)";
        // Each picture window takes its picture's shape, so a window read back and scaled to
        // the picture size lines up with the picture's cells.
        CSetting::Instance()->SetFilmMode(0);
        m_main = std::make_unique<PlayDialog>();
        m_main->OnInitDialog();
        m_main->setWindowState(Qt::WindowNoState);
        m_main->resize(1280, 800);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->GetFilePanel()->isVisible(); }, 10000));
        m_video = m_main->GetVideoView();
        ASSERT_NE(m_video, nullptr);
    }
    void TearDown() override {
        m_main.reset();
        MainDialog::TearDown();
    }
    // Searches the recorder folder as the folder command does and waits for the pictures.
    void SearchFolder() {
        std::string error;
        const std::string& card = PlayFolder(&error);
        ASSERT_TRUE(error.empty()) << error;
        m_main->Search().StartSearch(QString::fromStdString(card), true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !m_main->Search().IsSearching() && !m_main->IsLoadingVisible(); },
            120000));
        QCoreApplication::processEvents();
        ASSERT_EQ(m_main->Search().PlayList().size(), 10u);
        ASSERT_EQ(m_video->GetPlayList().size(), 10u);
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front().toStdString();
    }
    // A message to the main dialog as its children post it, handled before this returns.
    static void Send(int message, uintptr_t wParam, intptr_t lParam) {
        ASSERT_TRUE(PostMessageTo(kReceiverMainDialog, message, wParam, lParam));
        QCoreApplication::sendPostedEvents();
    }
    bool WindowsShowTheirChannels() const {
        return shownchannels::WindowsShowTheirChannels(m_video);
    }

    std::unique_ptr<PlayDialog> m_main;
    CDlgVideo* m_video = nullptr;
};

// The window shrunk as far as it goes: both panels keep their controls whole and apart, and
// the control bar of a playing recording holds every button and text.
TEST_F(PlayRoad, AtItsSmallestEveryControlStaysWholeAndApart) {
    // 320 by 240 lies below the minimum, so the window settles at kMinimumWidth by kMinimumHeight.
    m_main->resize(320, 240);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_main->size() == QSize(CTressloDlg::kMinimumWidth, CTressloDlg::kMinimumHeight);
        },
        10000))
        << m_main->width() << "x" << m_main->height();
    SearchFolder();
    CDlgTop* top = m_main->GetTopBar();
    const auto topFaults = layoutchecks::Faults(layoutchecks::ShownChildren(top), top->rect());
    EXPECT_TRUE(topFaults.empty()) << layoutchecks::Lines(topFaults);
    EXPECT_TRUE(top->Button(CDlgTop::IDC_BTN_VIDEO)->isVisible());
    testsupport::SaveTestShot(m_main.get(), QStringLiteral("main_window_smallest_files"));

    // Plays play-list row 0, then shows the video panel.
    Send(WM_FILELIST_NOTIFY, CDlgFileList::kRowPlay, 0);
    Send(WM_SWITCH_PANEL, CDlgFileList::kVideoPanel, 0);
    ASSERT_TRUE(m_video->IsPlayerOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowsShowTheirChannels(); }, 60000));
    CDlgCtrlBar* bar = m_video->GetCtrlBar();
    QCoreApplication::processEvents();
    const auto places = layoutchecks::CtrlBarPlaces(*bar);
    const auto barFaults = layoutchecks::Faults(places, bar->rect());
    EXPECT_TRUE(barFaults.empty()) << layoutchecks::Lines(barFaults);
    for (int id : bar->ButtonIds()) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(bar->GetButton(id)->isVisible());
    }
    const CDlgCtrlBar::TextPlaces texts = bar->PlaceTexts();
    // Speed, span, clock and position each get a place in the bar.
    for (const QRect& text : {texts.speed, texts.span, texts.clock, texts.position})
        EXPECT_FALSE(text.isEmpty());
    // The bar lies inside the video view, under its windows.
    EXPECT_TRUE(m_video->rect().contains(bar->geometry()));

    const QPoint at = m_main->mapToGlobal(QPoint(0, 0));
    testsupport::SaveTestShot(m_main->screen()
                                  ->grabWindow(0, at.x(), at.y(), m_main->width(), m_main->height())
                                  .toImage(),
                              QStringLiteral("main_window_smallest_playing"));
    const QPoint barAt = bar->mapToGlobal(QPoint(0, 0));
    testsupport::SaveTestShot(m_main->screen()
                                  ->grabWindow(0, barAt.x(), barAt.y(), bar->width(), bar->height())
                                  .toImage(),
                              QStringLiteral("ctrlbar_smallest_main_window"));
}

TEST_F(PlayRoad, ARecordingChosenInTheFileListPlaysInTheVideoPanel) {
    SearchFolder();
    // A double click on the file list's second row.
    Send(WM_FILELIST_NOTIFY, CDlgFileList::kRowPlay, 1);
    Send(WM_SWITCH_PANEL, CDlgFileList::kVideoPanel, 0);
    EXPECT_TRUE(m_main->GetVideoPanel()->isVisible());
    EXPECT_FALSE(m_main->GetFilePanel()->isVisible());
    ASSERT_TRUE(m_video->IsPlayerOpen());
    EXPECT_EQ(m_video->GetCurrentIndex(), 1);
    // The recording's four channels are all open.
    EXPECT_EQ(m_video->GetOpenChannelCount(), 4);
    FileGroupCopy shown{};
    ASSERT_TRUE(m_video->GetShownGroup(&shown));
    EXPECT_TRUE(CFolderSearch::SameGroup(shown, m_main->Search().PlayList()[1]));
    // The bar tells the recording's length as soon as it opened: the 4 s written.
    EXPECT_EQ(m_video->GetCtrlBar()->GetPositionText(), QStringLiteral("00:00/00:04"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowsShowTheirChannels(); }, 60000))
        << "the channel windows never showed their own channels";
    const QPoint at = m_main->mapToGlobal(QPoint(0, 0));
    testsupport::SaveTestShot(m_main->screen()
                                  ->grabWindow(0, at.x(), at.y(), m_main->width(), m_main->height())
                                  .toImage(),
                              QStringLiteral("main_window_playing"));

    // What the dialog tells of the recording comes from the view.
    TerminalInfo viewTerminal{};
    m_video->GetTerminalInfo(&viewTerminal);
    const TerminalInfo terminal = m_main->PlayingTerminal();
    // The dialog's terminal info must equal the view's byte for byte.
    EXPECT_EQ(std::memcmp(&terminal, &viewTerminal, sizeof terminal), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_main->PlayPositionMs() > 0; }, 60000));
    // The play position stays within the player's duration.
    EXPECT_LE(m_main->PlayPositionMs(), m_video->GetPlayer().GetDuration());
    EXPECT_FALSE(m_main->IsConverting());
    // The view hands the dialog's frame-information callback to the engine: the route's
    // fixes reach the speed chart.
    const CWndSpeedCurve* speed = m_main->GetVideoPanel()->GetCurveDlg()->GetSpeedCurve();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !speed->Curve().IsEmpty(); }, 60000));

    // Stopped, the dialog tells of no position.
    m_video->StopPlay();
    // Once play stops, the position reads 0.
    EXPECT_EQ(m_main->PlayPositionMs(), 0);
}

struct ChosenCase {
    const char* name;
    int message;
    uintptr_t wParam;
    intptr_t lParam;
    // Existing comment gives -1 for none; 0 to 9 index the ten-entry play list.
    int plays;  // the play list's entry that plays, -1 none
};
void PrintTo(const ChosenCase& c, std::ostream* out) {
    *out << c.name;
}

class ChosenRecording : public PlayRoad, public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(ChosenRecording, PlaysTheEntryTheMessageNames) {
    SearchFolder();
    const ChosenCase& c = GetParam();
    Send(c.message, c.wParam, c.lParam);
    if (c.plays < 0) {
        EXPECT_FALSE(m_video->IsPlayerOpen());
        EXPECT_TRUE(m_main->GetFilePanel()->isVisible());
        return;
    }
    ASSERT_TRUE(m_video->IsPlayerOpen());
    EXPECT_EQ(m_video->GetCurrentIndex(), c.plays);
    // Playing shows the video page (the title bar switches it).
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_main->GetVideoPanel()->isVisible(); }, 10000));
    EXPECT_TRUE(m_boxes.empty());
}

// A plain click plays nothing. Row 10 lies past the ten entries. The picker's 0xFFFFFFFF entry
// plays nothing. The preview cell and picker item name the entry they play.
INSTANTIATE_TEST_SUITE_P(
    Messages, ChosenRecording,
    ::testing::Values(
        ChosenCase{"FileListDoubleClick", WM_FILELIST_NOTIFY, CDlgFileList::kRowPlay, 7, 7},
        ChosenCase{"FileListClick", WM_FILELIST_NOTIFY, CDlgFileList::kRowClick, 7, -1},
        ChosenCase{"FileListRowBeyondTheList", WM_FILELIST_NOTIFY, CDlgFileList::kRowPlay, 10, -1},
        ChosenCase{"PreviewCell", WM_PREVIEW_NOTIFY, CDlgPreview::kPlayEntry, 3, 3},
        ChosenCase{"PickerItem", WM_PANELVIDEO_NOTIFY, 9, 0, 9},
        ChosenCase{"PickerPlaceholder", WM_PANELVIDEO_NOTIFY, 0xFFFFFFFFu, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayRoad, ThePickerShowsThePreviewPicturesAndItsChoiceTurnsThePreviewPage) {
    SearchFolder();
    const CWndPicker* picker = m_main->GetVideoPanel()->GetPicker()->Picker();
    CDlgPreview* preview = m_main->GetPreview();
    ASSERT_EQ(picker->ItemCount(), 10);
    for (int i = 0; i < picker->ItemCount(); ++i) {
        // Each picker item carries its index as value and the preview picture of that entry.
        EXPECT_EQ(picker->Item(i).value, i);
        EXPECT_EQ(picker->Item(i).picture, preview->GetPreviewPath(i)) << "item " << i;
    }
    // The first page's pictures were made.
    EXPECT_FALSE(preview->GetPreviewPath(0).isEmpty());
    ASSERT_EQ(preview->GetCurrentPage(), 1);
    // A double click on the tenth item plays it and turns the preview to its page.
    Send(WM_PANELVIDEO_NOTIFY, 9, 0);
    ASSERT_TRUE(m_video->IsPlayerOpen());
    EXPECT_EQ(picker->GetCurSel(), 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->GetCurrentPage() == 2; }, 10000));
}

TEST_F(PlayRoad, TheChannelRecordBarShowsTheSearchedDaysRecordings) {
    SearchFolder();
    auto* bar = qobject_cast<CWndChannelRecord*>(m_main->GetFilePanel()->GetChannelRecordBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetShownDate().wYear, 2026);
    EXPECT_EQ(bar->GetShownDate().wMonth, 3);
    EXPECT_EQ(bar->GetShownDate().wDay, 9);
    // One row per channel.
    EXPECT_EQ(bar->GetRowCount(), 4);
    // One span a recording; the day listed again draws each once.
    Send(WM_FILE_PANEL_COMMAND, CDlgPanelFile::kQuery, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !m_main->IsLoadingVisible() && !bar->Summary().IsEmpty(); }, 120000));
    EXPECT_EQ(bar->Summary().Spans().size(), 10u);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(bar->Bar(channel).Spans().size(), 10u) << "channel " << channel;
}

TEST_F(PlayRoad, ClosingWhileTheViewConvertsAsksFirst) {
    RecordingViewTools tools;
    // The view's tools decide whether it converts, and the dialog asks the view.
    m_video->SetTools(&tools);
    tools.converting = true;
    EXPECT_TRUE(m_main->IsConverting());
    m_answers = {IDCANCEL};
    QCloseEvent refused;
    QCoreApplication::sendEvent(m_main.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11083)}));

    // With no conversion running, the close asks only 11113.
    tools.converting = false;
    m_boxes.clear();
    m_answers = {IDOK};
    QCloseEvent accepted;
    QCoreApplication::sendEvent(m_main.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11113)}));
    // The view is given back no tools, so it keeps no pointer to the local tools once they are
    // destroyed.
    m_video->SetTools(nullptr);
}

TEST_F(PlayRoad, ChangedSettingsReachTheVideoPanelAndTheStatusTree) {
    CDlgPanelVideo* panel = m_main->GetVideoPanel();
    Send(WM_SWITCH_PANEL, CDlgTop::IDC_BTN_VIDEO, 0);
    ASSERT_TRUE(panel->GetMapFrame()->isVisible());
    // The map is turned off in the settings. The settings message makes the video panel read it
    // and hide the map frame.
    CSetting::Instance()->SetShowMap(0);
    Send(WM_OPEN_SETTINGS, 0, 0);
    EXPECT_FALSE(panel->GetMapFrame()->isVisible());

    // The status-window setup hid an item: the curve dialog's tree leaves it out.
    const CWndTree* tree = panel->GetCurveDlg()->GetTree();
    // Collects the ids of every group's rows from row 1 on, leaving out row 0.
    const auto entries = [tree] {
        std::vector<int> ids;
        for (const auto& group : tree->Groups())
            for (size_t row = 1; row < group.size(); ++row)
                ids.push_back(group[row].id);
        return ids;
    };
    const std::vector<int> before = entries();
    ASSERT_GT(before.size(), 1u);
    const int hidden = before.back();
    CSetting::Instance()->HideStatusItem(hidden);
    // Sends the notice the status-window setup sends. The curve dialog's tree rebuilds without the
    // newly hidden id.
    emit m_main->GetTopBar()->statusItemsChanged();
    const std::vector<int> after = entries();
    EXPECT_EQ(after.size(), before.size() - 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), hidden), 0);
}

}  // namespace
