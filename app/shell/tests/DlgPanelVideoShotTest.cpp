// The video panel under the title bar as the operator sees it while a recording that mkrec
// wrote plays: four channels in the video view, the picker column with the recordings'
// start times, the map frame and the speed chart.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "CxTressloButton.h"
#include "DlgCurve.h"
#include "DlgPanelVideo.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "QtTestSupport.h"
#include "RecorderTestTools.h"
#include "ScopedXdgHome.h"
#include "VideoWindowFakes.h"
#include "ViewTestSettings.h"
#include "WndPickerManager.h"
#include "WndSpeedCurve.h"

namespace {

// Runs only on xcb, since the screenshot needs an X display.
TEST(PanelVideoShot, PlayingARecording) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform (an X display)";
    testsupport::ScopedXdgHome home;
    testsupport::TempDir folder;
    // Settings and English texts are in place before any widget is made.
    LoadTestSettings();
    UseEnglishTexts();
    // Paired with AVPLAY_UnInitialize at the end, which runs only after the widget block has
    // closed.
    AVPLAY_Initialize();

    char key[AVPLAY_KEY_SIZE] = {};
    std::vector<FileGroupRecord> found;
    // Writes one day of three recordings of length 20 on four channels at 352x288 with no alarms,
    // searches the folder and fills key and found; an empty error means both steps succeeded.
    const std::string error = WriteAndSearchRecorderFolder(
        folder.path(),
        {"--format", "cedar", "--days", "1", "--channels", "4", "--recordings", "3", "--alarms",
         "0", "--length", "20", "--size", "352x288"},
        key, &found);
    ASSERT_TRUE(error.empty()) << error;
    // Each record is copied into a FileGroupCopy, the form the panel and the view take.
    std::vector<FileGroupCopy> groups(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ASSERT_TRUE(CopyFileGroupRecord(&groups[i], found[i]));

    {
        // Frameless 1100 x 760 window: the title bar takes the top 60 pixels and the panel the
        // remaining 700.
        QWidget main;
        main.setWindowFlags(Qt::FramelessWindowHint);
        main.setGeometry(20, 20, 1100, 760);
        auto* top = new CDlgTop(&main);
        top->setGeometry(0, 0, 1100, 60);
        top->Button(CDlgTop::IDC_BTN_VIDEO)->SetCheck(1);
        auto* panel = new CDlgPanelVideo(&main);
        panel->setGeometry(0, 60, 1100, 700);
        panel->SetTopBar(top);
        panel->SetFileGroups(&groups);
        panel->FillPicker();
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

        CDlgVideo* view = panel->GetVideoView();
        view->SetPluginName(key);
        view->SetPlayList(groups);
        // 1 means playback of the first group started.
        ASSERT_EQ(view->PlayIndex(0), 1);
        panel->GetPicker()->Select(0);
        PlayInfo info{};
        view->GetFileInfo(&info);
        panel->GetCurveDlg()->GetSpeedCurve()->SetFileInfo(info);
        // Waits up to 60 s for the player to report a play time of at least 2000, so the shot
        // shows moving video.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetPlayer().GetPlayTime() >= 2000; }, 60000))
            << "the recording does not play";
        main.repaint();
        QApplication::processEvents();
        EXPECT_FALSE(testsupport::SaveTestShot(&main, QStringLiteral("video-panel")).isEmpty());
        // Stopped before the block closes and the widgets are destroyed.
        view->StopPlay();
    }
    AVPLAY_UnInitialize();
}

}  // namespace
