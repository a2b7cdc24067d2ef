// The video panel: its parts placed by the settings, the fold button, full screen, the picker
// filled from the file groups, and the keys it routes to the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CxTressloButton.h"
#include "DlgCapture.h"
#include "DlgCurve.h"
#include "DlgPanelVideo.h"
#include "DlgVideo.h"
#include "IniFile.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "VideoWindowFakes.h"
#include "ViewTestSettings.h"
#include "WndFrame.h"
#include "WndPicker.h"
#include "WndPickerManager.h"

namespace {

// Stands in for the main window: records the keys posted to it.
class KeySink : public QWidget {
public:
    // Key and modifiers of each press that arrived, in order.
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        keys.push_back({event->key(), event->modifiers()});
    }
};

class PanelVideo : public testing::Test {
protected:
    void SetUp() override {
        LoadTestSettings();
        UseEnglishTexts();
    }
    // Destroys the panel before CSetting is released, so the next test loads its settings afresh.
    void TearDown() override {
        m_panel.reset();
        CSetting::Release();
    }
    // Writes straight to the settings file; tests call it before Make so the new panel starts from
    // these values, while ApplyViewSettingsFollowsAChangedSetting uses the CSetting setters on a
    // live panel instead.
    static void Write(const char* section, const char* key, int value) {
        IniFile::WriteString(CSetting::Instance()->GetSettingsFilePath().toStdString(), section,
                             key, std::to_string(value));
    }
    // The panel at 1000 x 600, shown.
    CDlgPanelVideo& Make() {
        // Replaces any earlier panel; every geometry the tests expect depends on this 1000 x 600
        // size.
        m_panel = std::make_unique<CDlgPanelVideo>();
        m_panel->SetKeyTarget(&m_sink);
        m_panel->resize(1000, 600);
        m_panel->show();
        return *m_panel;
    }
    int PickerItems() const { return m_panel->GetPicker()->Picker()->ItemCount(); }

    // Declared first, so the XDG home outlives the sink and the panel.
    testsupport::ScopedXdgHome m_home;
    KeySink m_sink;
    std::unique_ptr<CDlgPanelVideo> m_panel;
};

TEST_F(PanelVideo, EverythingShowsByDefault) {
    CDlgPanelVideo& panel = Make();
    EXPECT_TRUE(panel.GetVideoView()->isVisible());
    EXPECT_TRUE(panel.GetCurveDlg()->isVisible());
    EXPECT_TRUE(panel.GetMapFrame()->isVisible());
    EXPECT_TRUE(panel.GetPicker()->isVisible());
    EXPECT_TRUE(panel.GetFoldButton()->isVisible());
    EXPECT_FALSE(panel.GetCapture()->isVisible());
    const PanelVideoLayout layout = panel.ComputeLayout();
    EXPECT_EQ(panel.GetVideoView()->geometry(), layout.video);
    // With every part shown, a 5-pixel margin leaves the video 594 x 413, the rest going to the
    // picker column, the map and the curve.
    EXPECT_EQ(panel.GetVideoView()->geometry(), QRect(5, 5, 594, 413));
    EXPECT_EQ(panel.GetCurveDlg()->geometry(), layout.curve);
    EXPECT_EQ(panel.GetMapFrame()->geometry(), layout.map);
    EXPECT_EQ(panel.GetPicker()->geometry(), layout.picker);
    EXPECT_EQ(panel.GetFoldButton()->geometry(), layout.foldButton);
}

TEST_F(PanelVideo, SettingsHideTheirParts) {
    Write("VIDEO", "ShowMap", 0);
    Write("VIDEO", "ShowCurve", 0);
    Write("Picker", "HidePicker", 1);
    CDlgPanelVideo& panel = Make();
    EXPECT_FALSE(panel.GetMapFrame()->isVisible());
    EXPECT_FALSE(panel.GetCurveDlg()->isVisible());
    EXPECT_FALSE(panel.GetPicker()->isVisible());
    EXPECT_FALSE(panel.GetFoldButton()->isVisible());
    // Without map, curve or picker, the video fills the panel less the 5-pixel margin on each
    // side: 1000 - 10 by 600 - 10.
    EXPECT_EQ(panel.GetVideoView()->geometry(), QRect(5, 5, 990, 590));
}

// With the map hidden the video is 870 wide; folding adds the picker column's 120 pixels, and each
// click writes ShowPicker, 0 then 1.
TEST_F(PanelVideo, TheFoldButtonFoldsThePickerAndWritesShowPicker) {
    Write("VIDEO", "ShowMap", 0);
    CDlgPanelVideo& panel = Make();
    ASSERT_TRUE(panel.IsPickerShown());
    EXPECT_EQ(panel.GetVideoView()->width(), 870);
    QTest::mouseClick(panel.GetFoldButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.IsPickerShown());
    EXPECT_FALSE(panel.GetPicker()->isVisible());
    EXPECT_EQ(CSetting::Instance()->IsShowPicker(), 0);
    EXPECT_EQ(panel.GetVideoView()->width(), 990) << "the video takes the column's room";
    QTest::mouseClick(panel.GetFoldButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.IsPickerShown());
    EXPECT_TRUE(panel.GetPicker()->isVisible());
    EXPECT_EQ(CSetting::Instance()->IsShowPicker(), 1);
    EXPECT_EQ(panel.GetVideoView()->width(), 870);
}

// Beside a shown map, folding leaves the video where it was and moves only the map's left edge to
// 12 pixels past the picker area's left, keeping its right edge.
TEST_F(PanelVideo, FoldingBesideTheMapMovesOnlyTheMap) {
    CDlgPanelVideo& panel = Make();
    const QRect video = panel.GetVideoView()->geometry();
    const QRect map = panel.GetMapFrame()->geometry();
    panel.OnCommand(CDlgPanelVideo::IDC_BTN_FOLD);
    EXPECT_EQ(panel.GetVideoView()->geometry(), video);
    EXPECT_EQ(panel.GetMapFrame()->geometry(),
              QRect(panel.GetPickerArea().left() + 12, map.top(),
                    map.right() + 1 - panel.GetPickerArea().left() - 12, map.height()));
}

// The fold is kept in the settings, so a panel made afterwards opens folded.
TEST_F(PanelVideo, AFoldedPickerStaysFoldedInTheNextPanel) {
    Make().OnCommand(CDlgPanelVideo::IDC_BTN_FOLD);
    m_panel.reset();
    CDlgPanelVideo& panel = Make();
    EXPECT_FALSE(panel.IsPickerShown());
    EXPECT_FALSE(panel.GetPicker()->isVisible());
}

// Full screen gives the video the whole panel and hides every other part, the capture thumbnail
// included; leaving it brings back curve, picker and fold button but keeps the map hidden, as
// ShowMap 0 says.
TEST_F(PanelVideo, FullScreenLeavesTheVideoAloneAndComesBackAsTheSettingsSay) {
    Write("VIDEO", "ShowMap", 0);
    CDlgPanelVideo& panel = Make();
    panel.GetCapture()->show();
    panel.SetFullScreen(true);
    EXPECT_TRUE(panel.GetVideoView()->IsViewFullScreen());
    EXPECT_EQ(panel.GetVideoView()->geometry(), panel.rect());
    const std::vector<QWidget*> parts{panel.GetCurveDlg(), panel.GetMapFrame(), panel.GetPicker(),
                                      panel.GetFoldButton(), panel.GetCapture()};
    for (QWidget* part : parts)
        EXPECT_FALSE(part->isVisible()) << part->metaObject()->className();
    panel.SetFullScreen(false);
    EXPECT_FALSE(panel.GetVideoView()->IsViewFullScreen());
    EXPECT_TRUE(panel.GetCurveDlg()->isVisible());
    EXPECT_TRUE(panel.GetPicker()->isVisible());
    EXPECT_TRUE(panel.GetFoldButton()->isVisible());
    EXPECT_FALSE(panel.GetMapFrame()->isVisible()) << "ShowMap 0";
    EXPECT_EQ(panel.GetVideoView()->geometry(), QRect(5, 5, 870, 413));
}

// ApplyViewSettings rereads the show flags: without map and curve the video is 870 x 590, and
// turning the map on again narrows it to 594.
TEST_F(PanelVideo, ApplyViewSettingsFollowsAChangedSetting) {
    CDlgPanelVideo& panel = Make();
    CSetting::Instance()->SetShowMap(0);
    CSetting::Instance()->SetShowCurve(0);
    panel.ApplyViewSettings();
    EXPECT_FALSE(panel.GetMapFrame()->isVisible());
    EXPECT_FALSE(panel.GetCurveDlg()->isVisible());
    EXPECT_EQ(panel.GetVideoView()->geometry(), QRect(5, 5, 870, 590));
    CSetting::Instance()->SetShowMap(1);
    panel.ApplyViewSettings();
    EXPECT_TRUE(panel.GetMapFrame()->isVisible());
    EXPECT_EQ(panel.GetVideoView()->width(), 594);
}

// Before any list is set the picker holds 30 numbered placeholders; FillPicker with no list or an
// empty one leaves them, and only ClearPicker removes them.
TEST_F(PanelVideo, ThePickerStartsWithThirtyPlaceholders) {
    CDlgPanelVideo& panel = Make();
    CWndPicker* picker = panel.GetPicker()->Picker();
    ASSERT_EQ(PickerItems(), 30);
    EXPECT_EQ(picker->Item(0).caption, QStringLiteral("1"));
    EXPECT_EQ(picker->Item(29).caption, QStringLiteral("30"));
    EXPECT_TRUE(picker->Item(0).picture.endsWith(QStringLiteral("video_bk_small_ex.jpg")));
    panel.FillPicker();
    EXPECT_EQ(PickerItems(), 30) << "no list: nothing changes";
    std::vector<FileGroupCopy> none;
    panel.SetFileGroups(&none);
    panel.FillPicker();
    EXPECT_EQ(PickerItems(), 30) << "an empty list changes nothing";
    panel.ClearPicker();
    EXPECT_EQ(PickerItems(), 0);
}

// Of 250 groups only the first 200 fill the picker; item 199 starts at hour 199 / 60 = 3, minute
// 199 % 60 = 19, second 7, giving 03:19:07.
TEST_F(PanelVideo, TwoHundredAndFiftyGroupsFillTheFirstTwoHundred) {
    CDlgPanelVideo& panel = Make();
    std::vector<FileGroupCopy> groups(250);
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].group.start.wHour = uint16_t(i / 60 % 24);
        groups[i].group.start.wMinute = uint16_t(i % 60);
        groups[i].group.start.wSecond = 7;
        std::snprintf(groups[i].previewPath, sizeof groups[i].previewPath, "/tmp/p%zu.jpg", i);
    }
    panel.SetFileGroups(&groups);
    panel.FillPicker();
    // Delivers any posted events before the picker is read.
    QCoreApplication::sendPostedEvents();
    CWndPicker* picker = panel.GetPicker()->Picker();
    ASSERT_EQ(PickerItems(), 200);
    EXPECT_EQ(picker->Item(0).caption, QStringLiteral("00:00:07"));
    EXPECT_EQ(picker->Item(199).caption, QStringLiteral("03:19:07"));
    EXPECT_EQ(picker->Item(199).picture, QStringLiteral("/tmp/p199.jpg"));
    EXPECT_EQ(picker->Item(199).value, 199);
    EXPECT_EQ(picker->Item(199).flag, 0);
}

struct KeyCase {
    const char* name;
    bool fullScreen;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool reachesMainWindow;
    bool fullScreenAfter;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelVideoKeys : public PanelVideo, public testing::WithParamInterface<KeyCase> {};

// The key is sent to the video view, a child, and the panel posts what it passes on to its key
// target, so posted events are delivered before m_sink is checked.
TEST_P(PanelVideoKeys, GoToTheMainWindowAsTheyShould) {
    const KeyCase& c = GetParam();
    CDlgPanelVideo& panel = Make();
    panel.SetFullScreen(c.fullScreen);
    // Pressed in a child, as when the channel windows have the focus.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(panel.GetVideoView(), &press);
    QCoreApplication::sendPostedEvents();
    using Keys = std::vector<std::pair<int, Qt::KeyboardModifiers>>;
    EXPECT_EQ(m_sink.keys, (c.reachesMainWindow ? Keys{{c.key, c.modifiers}} : Keys{}));
    EXPECT_EQ(panel.IsFullScreen(), c.fullScreenAfter);
}

// Escape is kept from the main window unless it ends full screen; F11 and Ctrl+O always pass on,
// and Space in full screen passes on without leaving it.
INSTANTIATE_TEST_SUITE_P(
    PanelVideo, PanelVideoKeys,
    testing::Values(KeyCase{"EscapeSwallowed", false, Qt::Key_Escape, {}, false, false},
                    KeyCase{"EscapeLeavesFullScreen", true, Qt::Key_Escape, {}, true, false},
                    KeyCase{"F11", false, Qt::Key_F11, {}, true, false},
                    KeyCase{"SpaceInFullScreen", true, Qt::Key_Space, {}, true, true},
                    KeyCase{"ControlO", false, Qt::Key_O, Qt::ControlModifier, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The capture thumbnail goes hidden with its panel rather than staying on screen.
TEST_F(PanelVideo, HidingThePanelHidesTheCaptureThumbnail) {
    CDlgPanelVideo& panel = Make();
    panel.GetCapture()->show();
    panel.hide();
    EXPECT_FALSE(panel.GetCapture()->isVisible());
}

}  // namespace
