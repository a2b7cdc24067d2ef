// The capture thumbnail: its size and shape, the timer that hides it, and the click it
// reports.

#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "DlgCapture.h"
#include "PrivateMessages.h"

namespace {

TEST(CaptureThumbnail, IsARoundedEightyBySixtyWindow) {
    // The thumbnail is 80 by 60 pixels. After show() its mask excludes the corner (0,0) but covers
    // the centre, and the centre pixel is painted RGB(40, 40, 40).
    CDlgCapture capture;
    EXPECT_EQ(capture.size(), QSize(80, 60));
    capture.show();
    EXPECT_FALSE(capture.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(capture.mask().contains(QPoint(40, 30)));
    const QImage image = capture.grab().toImage();
    EXPECT_EQ(image.pixelColor(40, 30), QColor(40, 40, 40));
}

TEST(CaptureThumbnail, ItsTimerHidesIt) {
    CDlgCapture capture;
    capture.show();
    EXPECT_TRUE(capture.IsTimerRunning());
    // A timer id other than kTimerId is ignored. Only kTimerId hides the window and stops the
    // timer.
    capture.OnTimer(99);
    EXPECT_TRUE(capture.isVisible()) << "another timer id";
    capture.OnTimer(CDlgCapture::kTimerId);
    EXPECT_FALSE(capture.isVisible());
    EXPECT_FALSE(capture.IsTimerRunning());
}

TEST(CaptureThumbnail, AClickTellsTheTargetAndHides) {
    std::vector<std::pair<uintptr_t, intptr_t>> clicks;
    CMessageReceiver target([&](CMessageEvent& m) {
        if (m.Message() == WM_CAPTURE_CLICK)
            clicks.push_back({m.WParam(), m.LParam()});
    });
    CDlgCapture capture;
    capture.show();
    // With no target set, a click neither hides the window nor reports anything.
    QTest::mouseClick(&capture, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_TRUE(capture.isVisible()) << "no target: nothing happens";
    capture.SetTarget(target.Id());
    capture.SetValue(7);
    QTest::mouseClick(&capture, Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_FALSE(capture.isVisible());
    // The click is posted, so it reaches the receiver only once posted events are sent. The
    // message carries wParam 1030 and the value 7 set above as lParam.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clicks, (std::vector<std::pair<uintptr_t, intptr_t>>{{1030, 7}}));
}

}  // namespace
