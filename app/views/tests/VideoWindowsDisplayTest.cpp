// Channel windows on a real X server: the picture windows are native X windows of the laid-out
// size, and what the engine draws into one stays there when Qt repaints.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <cstring>
#include <memory>
#include <regex>
#include <vector>

#include "AVPlay.h"
#include "ArrangeWindow.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "VideoWindowFakes.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

// Runs the event loop for a fixed time rather than until a condition holds, sleeping 10 ms between
// passes so that X and Qt can deliver map, expose and paint events.
void Settle(int ms = 200) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// Polls until `done` holds, for at most ten seconds (a guard, not a measurement).
template <typename Done>
bool WaitFor(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (done())
            return true;
        // `done` is tested before the first wait, so a condition that already holds returns at
        // once; otherwise it is tested about every 50 ms.
        Settle(50);
    }
    return false;
}

// The mean difference of two pictures of the same size, per colour channel (0 to 255).
double MeanDifference(const QImage& a, const QImage& b) {
    // A null first picture or a size mismatch gives the largest possible difference, 255, instead
    // of comparing pixels out of range.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    // Each pixel adds the differences of its three channels. Example: a 2 x 1 picture where one
    // pixel differs by 30 in red only gives 30 / (3 * 2 * 1) = 5.
    return sum / (3.0 * a.width() * a.height());
}

// Nine channel windows laid out three by three inside one host widget, all reporting to the same
// FakeVideoOwner.
class NineWindows : public testing::Test {
protected:
    void SetUp() override {
        // An assertion failing in SetUp stops the test before any window is built.
        ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "runs under the test run's X server";
        UseEnglishTexts();
        // Loads the path manager from the test binaries' folder before the windows are built.
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        m_host = std::make_unique<QWidget>();
        m_host->setWindowTitle(QStringLiteral("Nine windows"));
        // In the screen's bottom-right corner, where the other display tests' windows (shown
        // at the same time on the same screen) do not reach: the test reads the screen.
        m_host->setGeometry(1920 - 906, 1080 - 606, 906, 606);
        // The windows are Qt children of m_host, so the raw pointers in m_windows die together
        // with the host.
        for (int i = 0; i < 9; ++i) {
            m_windows.push_back(new CWndVideo(i, &m_owner, m_host.get()));
            m_layout.AddWindow(m_windows.back(), false);
        }
        m_layout.Arrange({0, 0, 906, 606}, 30, CArrangeWindow::kShow, true);
        m_windows[4]->SetSelected(true);
        m_host->show();
        // Lets the windows map and paint before a test reads the X server or the screen.
        Settle(300);
    }
    void TearDown() override {
        // Destroys the host, and with it the nine windows, before the settings singleton is
        // released, so the next test starts from fresh settings.
        m_host.reset();
        CSetting::Release();
    }
    // Reads the picture from the screen, not from Qt's widget buffer, so it sees what the engine
    // drew into the native window.
    QImage GrabPicture(int index) {
        CWndView* view = m_windows[static_cast<size_t>(index)]->GetPictureWindow();
        // grabWindow(0, ...) takes the root window's area, so the position must be in global
        // screen coordinates.
        const QPoint at = view->mapToGlobal(QPoint(0, 0));
        // Converted to one format so that pixel comparisons between grabs do not depend on the
        // screen's depth.
        return m_host->screen()
            ->grabWindow(0, at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Declared first, so it is constructed before and destroyed after every other member of the
    // fixture.
    testsupport::ScopedXdgHome m_home;
    FakeVideoOwner m_owner;
    std::unique_ptr<QWidget> m_host;
    std::vector<CWndVideo*> m_windows;
    CArrangeWindow m_layout;
};

TEST_F(NineWindows, EachPictureWindowIsAMappedXWindowOfItsSize) {
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE("window " + std::to_string(i));
        CWndView* view = m_windows[static_cast<size_t>(i)]->GetPictureWindow();
        // A zero id would mean the picture window has no native X window for the engine to draw
        // into.
        const uint32_t id = view->WindowId();
        ASSERT_NE(id, 0u);
        testsupport::ProgramResult info;
        ASSERT_TRUE(testsupport::RunProgram({"xwininfo", "-id", std::to_string(id)}, &info));
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("Map State: IsViewable"), std::string::npos) << info.out;
        std::smatch m;
        // Reads the size the X server holds for the window from xwininfo's output, to compare it
        // with Qt's idea of it.
        ASSERT_TRUE(std::regex_search(info.out, m, std::regex("Width: (\\d+)\\s+Height: (\\d+)")));
        EXPECT_EQ(std::stoi(m[1]), view->width());
        EXPECT_EQ(std::stoi(m[2]), view->height());
        // 906 x 606 in thirds: cells of 302 x 202, windows of 300 x 200, pictures inside the
        // frame of 296 x 196.
        EXPECT_EQ(view->width(), 296);
        EXPECT_EQ(view->height(), 196);
    }
}

// One recording of one channel written by the test writer.
std::string WriteRecording(const testsupport::TempDir& dir) {
    // Returns an empty string when mkrec fails or writes no .avi file; otherwise the path of the
    // first .avi the directory walk finds.
    testsupport::ProgramResult made;
    const bool ran = testsupport::RunProgram({testsupport::BinDir() + "mkrec",
                                              "--format",
                                              "aspen",
                                              "--out",
                                              dir.file("rec"),
                                              "--days",
                                              "1",
                                              "--channels",
                                              "1",
                                              "--recordings",
                                              "1",
                                              "--alarms",
                                              "0",
                                              "--length",
                                              "2",
                                              "--size",
                                              "352x288",
                                              "--audio",
                                              "none",
                                              "--no-gps"},
                                             &made);
    if (!ran || made.exitCode != 0)
        return std::string();
    QDirIterator it(QString::fromStdString(dir.file("rec")), {QStringLiteral("*.avi")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next().toStdString() : std::string();
}

TEST_F(NineWindows, TheEnginesPictureSurvivesARepaint) {
    testsupport::TempDir dir;
    const std::string path = WriteRecording(dir);
    ASSERT_FALSE(path.empty()) << "mkrec wrote no recording";
    // The engine is set up for this test only and shut down at its end.
    ASSERT_EQ(AVPLAY_Initialize(), 0);

    // The bottom-right window, furthest from other windows on the screen.
    const int shown = 8;
    CWndView* view = m_windows[shown]->GetPictureWindow();
    // Taken before anything is opened, so later grabs can be compared with the empty window.
    const QImage background = GrabPicture(shown);
    char paths[1][AVPLAY_PATH_SIZE] = {};
    // Copying at most AVPLAY_PATH_SIZE - 1 bytes into the zero-filled buffer keeps a terminating
    // NUL even for a long path.
    std::strncpy(paths[0], path.c_str(), AVPLAY_PATH_SIZE - 1);
    const int32_t channels[1] = {0};
    const uint32_t windows[1] = {view->WindowId()};
    AVPLAY_HANDLE handle = 0;
    // One file on channel 0, drawn into the native window of the picture view by its X id.
    ASSERT_EQ(AVPLAY_OpenFile(nullptr, paths, channels, windows, 1, nullptr, 0, 1, &handle), 0);
    // Set before the first frame is drawn; the repaint check below relies on the view keeping its
    // picture while this flag is on.
    view->SetShowingVideo(true);
    ASSERT_EQ(AVPLAY_PlayFirstFrame(handle), 0);
    QImage drawn;
    // A mean difference above 10 from the empty window counts as the engine's frame having
    // arrived.
    EXPECT_TRUE(WaitFor([&] {
        drawn = GrabPicture(shown);
        return MeanDifference(background, drawn) > 10;
    })) << "the engine drew its picture";

    // repaint() paints the view at once, while the two update() calls queue repaints that the
    // following Settle delivers.
    view->repaint();
    m_windows[shown]->update();
    m_host->update();
    Settle(300);
    const QImage repainted = GrabPicture(shown);
    // Below 2 the repainted picture counts as unchanged, so Qt's painting has not covered the
    // engine's frame.
    EXPECT_LT(MeanDifference(drawn, repainted), 2) << "Qt painted over the engine's picture";

    testsupport::SaveTestShot(m_host.get(), QStringLiteral("views_nine_windows"));

    EXPECT_EQ(AVPLAY_CloseFile(handle), 0);
    // After the file is closed and the flag cleared, the view's own background is expected back,
    // within WaitFor's ten seconds.
    view->SetShowingVideo(false);
    EXPECT_TRUE(WaitFor([&] { return MeanDifference(background, GrabPicture(shown)) < 2; }))
        << "the background is back";
    // Paired with the AVPLAY_Initialize call at the start of the test.
    AVPLAY_UnInitialize();
}

}  // namespace
