/*
 * Tests for CWndImg, the picture window. The fixture saves a 4×2 BMP with one colour per column
 * and opens a 40×20 window, so each source pixel becomes a 10×10 block and sampling at x*10+5
 * shows which column was drawn. Margins are written to the "WNDOFFEST" section of the settings
 * file before the picture is loaded. The static CropRect is checked directly with edge values.
 * Further tests cover the black background, the caption, and mouse clicks routed as messages to
 * CMessageReceiver targets.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <climits>
#include <memory>
#include <vector>

#include "IniFile.h"
#include "PrivateMessages.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "WndImg.h"

namespace {

// Four columns of colours in two rows, so a crop shows which columns are left.
const QColor kColumns[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

class PictureWindow : public testing::Test {
protected:
    // Columns are painted over both rows, so any row shows the same column order.
    void SetUp() override {
        QImage picture(4, 2, QImage::Format_RGB32);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y)
                picture.setPixelColor(x, y, kColumns[x]);
        m_bmp = QString::fromStdString(m_dir.file("four.bmp"));
        ASSERT_TRUE(picture.save(m_bmp, "BMP"));
        m_window = std::make_unique<CWndImg>();
        // A 40×20 window scales the 4×2 picture exactly ten times in each direction.
        m_window->resize(40, 20);
    }
    // The window goes first; the settings instance is then released so the next test loads
    // settings afresh.
    void TearDown() override {
        m_window.reset();
        CSetting::Release();
    }
    void SetMargins(int left, int right, int top, int bottom) {
        // Margins go into the file the current settings instance reports, keyed LEFT, RIGHT, TOP
        // and BOTTOM.
        const std::string ini = CSetting::Instance()->GetSettingsFilePath().toStdString();
        const std::pair<const char*, int> keys[] = {
            {"LEFT", left}, {"RIGHT", right}, {"TOP", top}, {"BOTTOM", bottom}};
        for (const auto& [key, value] : keys)
            ASSERT_TRUE(IniFile::WriteString(ini, "WNDOFFEST", key, std::to_string(value)));
    }
    // The widget is rendered off screen into an image, so pixels can be read without showing it.
    QImage Shown() { return m_window->grab().toImage(); }

    // Declared first, so the home is set up before, and torn down after, the other members.
    testsupport::ScopedXdgHome m_home;
    testsupport::TempDir m_dir;
    QString m_bmp;
    std::unique_ptr<CWndImg> m_window;
};

TEST_F(PictureWindow, StretchesTheWholePictureWithoutMargins) {
    ASSERT_TRUE(m_window->SetImageFile(m_bmp));
    EXPECT_TRUE(m_window->HasImage());
    const QImage shown = Shown();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(shown.pixelColor(x * 10 + 5, 10), kColumns[x]) << "column " << x;
}

TEST_F(PictureWindow, MarginsCropBeforeStretching) {
    SetMargins(1, 1, 0, 0);
    ASSERT_TRUE(m_window->SetImageFile(m_bmp));
    const QImage shown = Shown();
    // Left and right margins of 1 keep columns 1 and 2, and each is stretched to 20 pixels: x 2
    // and 18 fall in green, x 22 and 38 in blue.
    EXPECT_EQ(shown.pixelColor(2, 10), kColumns[1]);
    EXPECT_EQ(shown.pixelColor(18, 10), kColumns[1]);
    EXPECT_EQ(shown.pixelColor(22, 10), kColumns[2]);
    EXPECT_EQ(shown.pixelColor(38, 10), kColumns[2]);
}

TEST_F(PictureWindow, MarginsBeyondThePictureLeaveAColumn) {
    // Left 3 plus right 9 exceed the 4-pixel width, so only column 3 is kept; top 5 and bottom -2
    // leave one row. The whole window shows yellow, corner to corner.
    SetMargins(3, 9, 5, -2);
    ASSERT_TRUE(m_window->SetImageFile(m_bmp));
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixelColor(0, 0), kColumns[3]);
    EXPECT_EQ(shown.pixelColor(39, 19), kColumns[3]);
}

TEST(PictureCrop, KeepsAtLeastOnePixel) {
    struct Case {
        const char* name;
        QSize size;
        int margins[4];
        QRect expected;
    };
    // Negative margins count as 0. Worked cases: 352 wide with 10 off each side gives x 10 and
    // width 332. A margin of 400 keeps x 351, width 1. On the 4×2 picture, 2+2 and 1+1 leave the
    // 1×1 pixel at (2,1). INT_MAX and INT_MIN are clamped the same way without overflow. An empty
    // size gives an empty rectangle.
    const Case cases[] = {
        {"no margins", QSize(352, 288), {0, 0, 0, 0}, QRect(0, 0, 352, 288)},
        {"ten each side", QSize(352, 288), {10, 10, 0, 0}, QRect(10, 0, 332, 288)},
        {"negative", QSize(352, 288), {-10, -10, -3, -3}, QRect(0, 0, 352, 288)},
        {"more than the picture", QSize(352, 288), {400, 400, 300, 300}, QRect(351, 287, 1, 1)},
        {"together more than the picture", QSize(4, 2), {2, 2, 1, 1}, QRect(2, 1, 1, 1)},
        {"the largest values",
         QSize(4, 2),
         {INT_MAX, INT_MAX, INT_MIN, INT_MAX},
         QRect(3, 0, 1, 1)},
        {"no picture", QSize(0, 0), {0, 0, 0, 0}, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWndImg::CropRect(c.size, c.margins), c.expected) << c.name;
}

// A missing file is refused and the old picture stays. A file that exists but does not decode is
// accepted and drawn black.
TEST_F(PictureWindow, MissingFileKeepsThePictureAndBadFileShowsBlack) {
    ASSERT_TRUE(m_window->SetImageFile(m_bmp));
    EXPECT_FALSE(m_window->SetImageFile(QString::fromStdString(m_dir.file("missing.bmp"))));
    EXPECT_EQ(m_window->GetImageFile(), m_bmp);
    EXPECT_EQ(Shown().pixelColor(5, 10), kColumns[0]);

    const std::string broken = m_dir.file("broken.bmp");
    ASSERT_TRUE(testsupport::WriteFileText(broken, "BM not a picture"));
    ASSERT_TRUE(m_window->SetImageFile(QString::fromStdString(broken)));
    EXPECT_EQ(Shown().pixelColor(5, 10), QColor(Qt::black));

    m_window->Clear();
    EXPECT_FALSE(m_window->HasImage());
    // With no picture the window is black even at its far right.
    EXPECT_EQ(Shown().pixelColor(35, 10), QColor(Qt::black));
}

TEST_F(PictureWindow, CaptionIsWhiteInTheMiddle) {
    m_window->resize(120, 40);
    m_window->SetCaption(QStringLiteral("CH1"));
    const QImage shown = Shown();
    // Counts white pixels in the middle 40×20 block; more than 10 shows text was drawn there,
    // while the corner keeps the black background.
    int white = 0;
    for (int x = 40; x < 80; ++x)
        for (int y = 10; y < 30; ++y)
            white += shown.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_GT(white, 10);
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::black));
}

TEST_F(PictureWindow, ClicksReachTheirTargets) {
    struct Got {
        int message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Got> got;
    // Each delivered message is logged with its parameters, whichever receiver got it.
    auto record = [&got](CMessageEvent& m) {
        got.push_back({m.Message(), m.WParam(), m.LParam()});
    };
    CMessageReceiver clicks(record);
    CMessageReceiver doubles(record);
    // The window's value, 7, must come back as wParam in every message, with lParam 0.
    m_window->SetValue(7);
    m_window->SetClickTarget(clicks.Id(), WM_PICTURE_CLICK);
    m_window->SetDoubleClickTarget(doubles.Id(), WM_PICTURE_DOUBLE_CLICK);
    m_window->show();

    auto last = [&got]() {
        // Posted messages arrive only once events are processed, so this runs before each check.
        QCoreApplication::processEvents();
        return got.empty() ? 0 : got.back().message;
    };
    // No right-click target is set yet, so nothing may be posted.
    QTest::mouseClick(m_window.get(), Qt::RightButton);
    EXPECT_EQ(last(), 0) << "no right-click target: nothing is posted";
    QTest::mouseClick(m_window.get(), Qt::LeftButton);
    EXPECT_EQ(last(), WM_PICTURE_CLICK);
    // The double click is built by hand and delivered synchronously with sendEvent.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &doubleClick);
    EXPECT_EQ(last(), WM_PICTURE_DOUBLE_CLICK);
    m_window->SetRightClickTarget(clicks.Id(), WM_PICTURE_RIGHT_CLICK);
    QTest::mouseClick(m_window.get(), Qt::RightButton);
    EXPECT_EQ(last(), WM_PICTURE_RIGHT_CLICK);
    for (const Got& g : got) {
        EXPECT_EQ(g.wParam, 7u);
        EXPECT_EQ(g.lParam, 0);
    }
}

}  // namespace
