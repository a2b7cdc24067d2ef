// End to end: recordings that hold nothing playable, opened in the running program. The
// program's own main routine runs in this process on a demo recorder folder in which one
// recording is cut inside its header and another is an empty file. The operator opens the cut
// one at start-up (its path as the program's argument) and then drops the empty one onto the
// window; each time the program says that nothing playable was found and plays nothing, while
// the folder's whole recordings are still listed. Message boxes are answered through their
// seam; a screenshot is kept of the window after each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "DlgVideo.h"
#include "QtTestSupport.h"
#include "RunningProgram.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"

namespace {

using testsupport::TempDir;

constexpr int kWaitMs = 120000;
// Inside the recording's information block, well before its index and its frames.
constexpr qint64 kCutInHeader = 100;

struct Session {
    std::string cut;             // the recording cut inside its header
    std::string empty;           // the empty recording file
    std::vector<QString> boxes;  // every message box, in order
    QString nothingPlayable;     // the text a failed open shows
    QString closeQuestion;
    size_t listedAfterStart = 0;  // recordings listed once the start-up open was refused
    bool everOpened = false;      // the video view opened a player at any time
    bool driven = false;
};
Session g_run;

using programtest::MainWindow;
using programtest::Text;

class Operator {
public:
    void Drive() {
        dialog_ = MainWindow();
        g_run.nothingPlayable = Text(10501);
        g_run.closeQuestion = Text(11113);
        if (dialog_) {
            // Whatever happens, the view is watched for a player that opens.
            QObject::connect(&watch_, &QTimer::timeout, [this] {
                if (CDlgVideo* video = dialog_->GetVideoView(); video && video->IsPlayerOpen())
                    g_run.everOpened = true;
            });
            watch_.start(20);
        }
        if (dialog_ && RefusesTheCutRecordingAtStart() && RefusesTheDroppedEmptyFile())
            g_run.driven = true;
        Close();
    }

private:
    bool Settled() const { return programtest::Settled(dialog_); }

    // The recording named at start-up is searched with its folder, which lists the folder's
    // other recordings and not the cut one: the program says so.
    bool RefusesTheCutRecordingAtStart() {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_, kWaitMs));
        const bool told =
            QTest::qWaitFor([&] { return !g_run.boxes.empty() && Settled(); }, kWaitMs);
        EXPECT_TRUE(told) << "no message after opening the cut recording";
        if (!told)
            return false;
        // Anything still on its way (a play of the opened file) has its chance to show.
        QTest::qWait(2000);
        g_run.listedAfterStart = dialog_->Search().GroupsA().size();
        testsupport::SaveTestShot(dialog_, QStringLiteral("end_to_end_cut_recording_refused"));
        return true;
    }

    // The empty file dropped onto the window: refused the same way.
    bool RefusesTheDroppedEmptyFile() {
        const size_t before = g_run.boxes.size();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(g_run.empty))});
        const QPoint at = dialog_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog_, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog_, &drop);
        const bool told =
            QTest::qWaitFor([&] { return g_run.boxes.size() > before && Settled(); }, kWaitMs);
        EXPECT_TRUE(told) << "no message after dropping the empty recording";
        QTest::qWait(2000);
        testsupport::SaveTestShot(dialog_, QStringLiteral("end_to_end_empty_recording_refused"));
        return told;
    }

    void Close() { programtest::CloseProgram(dialog_, kWaitMs); }

    CTressloDlg* dialog_ = nullptr;
    QTimer watch_;
};

void StartOperator() {
    QTimer::singleShot(0, [] {
        static Operator op;
        op.Drive();
    });
}

bool CutFile(const std::string& path, qint64 size) {
    QFile file(QString::fromStdString(path));
    return file.exists() && file.resize(size);
}

class OpenFailure : public ::testing::Test {
protected:
    void SetUp() override {
        programtest::UseHome(m_home.path());
        g_run = Session();
        const std::string demo = m_home.file("demo");
        std::string error;
        ASSERT_TRUE(programtest::MakeTree({"--demo", demo}, &error)) << error;
        // The first recording of each day: one cut inside its header, one left empty.
        g_run.cut = demo + "/2024-05-14/R20240514-080000N0025-0F.264";
        g_run.empty = demo + "/2024-05-15/R20240515-080000N0025-0F.264";
        ASSERT_TRUE(CutFile(g_run.cut, kCutInHeader));
        ASSERT_TRUE(CutFile(g_run.empty, 0));
        programtest::KeepMessageBoxes(&g_run.boxes);
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    TempDir m_home;
};

TEST_F(OpenFailure, CutAndEmptyRecordingsSayNothingPlayableAndNothingPlays) {
    qAddPreRoutine(&StartOperator);
    const int code = programtest::RunMainRoutine(g_run.cut);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_run.driven);
    EXPECT_FALSE(g_run.everOpened) << "a player opened";
    // The day's two whole recordings are listed; the cut one is not.
    EXPECT_EQ(g_run.listedAfterStart, 2u);
    // One message for each open, then the close confirmation.
    ASSERT_EQ(g_run.boxes.size(), 3u);
    EXPECT_EQ(g_run.boxes[0], g_run.nothingPlayable);
    EXPECT_EQ(g_run.boxes[1], g_run.nothingPlayable);
    EXPECT_EQ(g_run.boxes[2], g_run.closeQuestion);
}

}  // namespace

// The program makes its own application object; this test program has none before.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
