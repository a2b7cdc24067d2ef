// End to end: the program's own main routine runs in this process on a demo recorder folder
// given as its argument, with its start-up, engine, plug-ins and map library from the build's
// bin/ folder, and the operator's part is played through the controls alone (mouse clicks and
// keys; message boxes through their seam, the file dialog through its own selection). A
// screenshot of the main window, and of each dialog that opens, is kept for every stage.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "Calendar.h"
#include "CxTextButton.h"
#include "CxTressloButton.h"
#include "DlgConvert.h"
#include "DlgCtrlBar.h"
#include "DlgCurve.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgTop.h"
#include "DlgVideo.h"
#include "Language.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "RunningProgram.h"
#include "Setting.h"
#include "ShownChannels.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"
#include "WndPreview.h"
#include "WndSensor.h"
#include "WndSpeedCurve.h"

namespace {

using testsupport::TempDir;

using programtest::DayFolders;
using programtest::MainWindow;
using programtest::Settled;
using programtest::ShownWindow;
using programtest::Text;
using programtest::ToolOutput;

constexpr int kWaitMs = programtest::kWaitMs * 2;

// What the operator saw and did, kept for the checks after the program ended.
struct Session {
    std::string home;                // the test's home: settings, caches, what the program saves
    std::string demo;                // the recorder folder handed to the program
    std::vector<DateEntry> folders;  // its day folders
    std::vector<QString> boxes;      // every message box, in order
    QString closeQuestion;           // the text the close confirmation asks
    QString finished;                // the text the conversion ends with
    QString captured;                // the picture the capture control saved
    QStringList converted;           // the files the conversion wrote
    int recordingMs = 0;             // the length of the recording played
    bool driven = false;             // the driver reached its end
};
Session g_run;

// The window as the X server shows it once its last changes are painted.
void Shot(QWidget* window, const char* stage) {
    programtest::SaveTestShotOfWindow(window,
                                      QStringLiteral("end_to_end_%1").arg(QLatin1String(stage)));
}

// The operator's session, run from the program's event loop. Each stage returns false when
// the program did not get there; the window is then closed all the same.
class Operator {
public:
    void Drive() {
        dialog_ = MainWindow();
        g_run.closeQuestion = Text(11113);
        g_run.finished = Text(11082);
        if (dialog_ && FindsTheDays() && PicksTheSecondDay() && PlaysTheFirstRecording() &&
            VehicleMovesAndTheCurvesFill() && CapturesAPicture() && ConvertsTheRecording())
            g_run.driven = true;
        Close();
    }

private:
    // The start folder is searched and both of its days are marked on the calendar.
    bool FindsTheDays() {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_, kWaitMs));
        EXPECT_TRUE(dialog_->IsMaximized());
        CWndCalendar* calendar = dialog_->GetFilePanel()->GetCalendar();
        const bool found = QTest::qWaitFor(
            [&] { return Settled(dialog_) && calendar->GetDates().size() == g_run.folders.size(); },
            kWaitMs);
        EXPECT_TRUE(found) << "days listed: " << calendar->GetDates().size();
        if (!found)
            return false;
        EXPECT_TRUE(dialog_->GetFilePanel()->isVisible());
        EXPECT_EQ(calendar->GetDates(), g_run.folders);
        CCalendar* grid = calendar->GetCalendar();
        for (const DateEntry& day : g_run.folders) {
            EXPECT_EQ(grid->GetYear(), day.year);
            EXPECT_EQ(grid->GetMonth(), day.month);
            EXPECT_TRUE(grid->GetMarkMask() & (1u << day.day)) << "day " << day.day;
        }
        Shot(dialog_, "1_days_found");
        return true;
    }

    // A click on the second marked day lists that day's recordings.
    bool PicksTheSecondDay() {
        const DateEntry second = g_run.folders.at(1);
        CCalendar* grid = dialog_->GetFilePanel()->GetCalendar()->GetCalendar();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->DayBox(second.day).center());
        const bool listed = QTest::qWaitFor(
            [&] {
                if (!Settled(dialog_) || dialog_->Search().GroupsA().empty())
                    return false;
                for (const FileGroupCopy& g : dialog_->Search().GroupsA())
                    if (g.group.start.wDay != second.day)
                        return false;
                return true;
            },
            kWaitMs);
        EXPECT_TRUE(listed);
        EXPECT_EQ(dialog_->GetFilePanel()->GetCalendar()->GetDate(), second);
        Shot(dialog_, "2_second_day");
        return listed;
    }

    // The preview page shows the day's first pictures; a double click on the first plays
    // that recording in the video panel, its four channels side by side.
    bool PlaysTheFirstRecording() {
        CDlgPreview* preview = dialog_->GetPreview();
        const bool pictured =
            QTest::qWaitFor([&] { return !preview->GetPreviewPath(0).isEmpty(); }, kWaitMs);
        EXPECT_TRUE(pictured) << "the preview page made no picture";
        if (!pictured)
            return false;
        Shot(dialog_, "3_preview_pictures");
        QTest::mouseDClick(preview->Cell(0), Qt::LeftButton);
        video_ = dialog_->GetVideoView();
        const bool open = QTest::qWaitFor(
            [&] { return dialog_->GetVideoPanel()->isVisible() && video_->IsPlayerOpen(); },
            kWaitMs);
        EXPECT_TRUE(open) << "the recording did not open in the video panel";
        if (!open)
            return false;
        EXPECT_EQ(video_->GetCurrentIndex(), 0);
        FileGroupCopy shown{};
        EXPECT_TRUE(video_->GetShownGroup(&shown));
        EXPECT_TRUE(CFolderSearch::SameGroup(shown, dialog_->Search().PlayList().front()));
        EXPECT_EQ(video_->GetOpenChannelCount(), 4);
        const bool distinct = QTest::qWaitFor(
            [&] { return shownchannels::WindowsShowTheirChannels(video_); }, kWaitMs);
        EXPECT_TRUE(distinct) << "the channel windows did not each show their own channel";
        Shot(dialog_, "4_playing");
        return distinct && video_->GetOpenChannelCount() == 4;
    }

    // The route's fixes move the map (its saved centre changes as play goes on) and fill the
    // speed and G-sensor charts.
    bool VehicleMovesAndTheCurvesFill() {
        const QString before = MapCentre();
        QString first;
        const bool moved = QTest::qWaitFor(
            [&] {
                const QString now = MapCentre();
                if (first.isEmpty() && now != before)
                    first = now;
                return !first.isEmpty() && now != first;
            },
            kWaitMs);
        EXPECT_TRUE(moved) << "map centre before " << before.toStdString() << ", first "
                           << first.toStdString();
        CDlgCurve* curves = dialog_->GetVideoPanel()->GetCurveDlg();
        const bool filled = QTest::qWaitFor(
            [&] {
                const auto& series = curves->GetSensorCurve()->Series();
                return !curves->GetSpeedCurve()->Curve().IsEmpty() && !series.empty() &&
                       !series.front().x.empty();
            },
            kWaitMs);
        EXPECT_TRUE(filled) << "the speed or G-sensor chart got no points";
        Shot(dialog_, "5_route");
        return moved && filled;
    }

    // The capture control asks where to save the selected window's picture; the operator
    // types a name into the file dialog's name field (its folder is the output folder) and
    // presses Return, and the picture is saved there.
    bool CapturesAPicture() {
        const QString target = QDir(CSetting::Instance()->GetOutputPath(false))
                                   .filePath(QStringLiteral("capture.jpg"));
        programtest::FileDialogAnswer answer(target,
                                             QStringLiteral("end_to_end_6_capture_file_dialog"));
        // The button's command arrives as a message: the dialog opens from the event loop.
        Click(video_->GetCtrlBar()->GetButton(CDlgCtrlBar::IDC_BTN_CAPTURE));
        EXPECT_TRUE(answer.Wait(kWaitMs)) << "the capture control asked for no file";
        const bool saved = QTest::qWaitFor([&] { return QFileInfo(target).size() > 0; }, kWaitMs);
        EXPECT_TRUE(saved) << "no picture at " << target.toStdString();
        if (saved)
            g_run.captured = target;
        return saved;
    }

    // The conversion control opens the conversion of the playing recording; its start button
    // writes each channel into an AVI file of the output folder and reports when it is done.
    bool ConvertsTheRecording() {
        FileGroupCopy playing{};
        EXPECT_TRUE(video_->GetShownGroup(&playing));
        g_run.recordingMs = playing.group.durationMs;
        Click(video_->GetCtrlBar()->GetButton(CDlgCtrlBar::IDC_BTN_AVI));
        CDlgConvert* convert = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] { return (convert = ShownWindow<CDlgConvert>()) != nullptr; }, kWaitMs);
        EXPECT_TRUE(shown) << "the conversion dialog did not open";
        if (!shown)
            return false;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(convert, kWaitMs));
        EXPECT_EQ(convert->CheckedRows().size(), 4u);
        Shot(convert, "7_convert_dialog");
        const size_t boxes = g_run.boxes.size();
        Click(convert->StartButton());
        const bool finished = QTest::qWaitFor(
            [&] { return g_run.boxes.size() > boxes && !convert->IsConverting(); }, kWaitMs);
        EXPECT_TRUE(finished) << "the conversion did not end";
        if (!finished)
            return false;
        EXPECT_EQ(g_run.boxes.back(), g_run.finished);
        EXPECT_FALSE(convert->LastRunFailed());
        Shot(convert, "8_converted");
        const QDir output(CSetting::Instance()->GetOutputPath(false));
        for (const QString& name : output.entryList({QStringLiteral("*.avi")}, QDir::Files))
            g_run.converted << output.filePath(name);
        QTest::keyClick(convert, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !convert->isVisible(); }, kWaitMs));
        return !g_run.converted.isEmpty();
    }

    static void Click(QWidget* control) { programtest::Click(control); }

    // The saved map centre as "longitude,latitude".
    static QString MapCentre() {
        int type = 0;
        int zoom = 0;
        QString page;
        QString longitude;
        QString latitude;
        CSetting::Instance()->GetMapParam(&type, &page, &longitude, &latitude, &zoom);
        return longitude + QLatin1Char(',') + latitude;
    }

    // The title bar's close button, answered through the confirmation.
    void Close() { programtest::CloseProgram(dialog_, kWaitMs); }

    CTressloDlg* dialog_ = nullptr;
    CDlgVideo* video_ = nullptr;
};

// Starts the operator once the program's event loop runs.
void StartOperator() {
    QTimer::singleShot(0, [] {
        static Operator op;
        op.Drive();
    });
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // A home of its own: settings, caches, the instance lock and the hand-over socket.
        programtest::UseHome(m_home.path());
        g_run = Session();
        g_run.home = m_home.path();
        g_run.demo = m_home.file("demo");
        std::string error;
        ASSERT_TRUE(programtest::MakeTree({"--demo", g_run.demo}, &error)) << error;
        g_run.folders = DayFolders(g_run.demo);
        ASSERT_EQ(g_run.folders.size(), 2u);
        programtest::KeepMessageBoxes(&g_run.boxes);
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    TempDir m_home;
};

TEST_F(EndToEnd, DemoFolderFromStartToClose) {
    qAddPreRoutine(&StartOperator);
    const int code = programtest::RunMainRoutine(g_run.demo);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(g_run.driven);
    // The boxes were the conversion's end and the close confirmation.
    ASSERT_EQ(g_run.boxes.size(), 2u);
    EXPECT_EQ(g_run.boxes[0], g_run.finished);
    EXPECT_EQ(g_run.boxes[1], g_run.closeQuestion);

    // The captured picture is a CIF JPEG.
    EXPECT_EQ(ToolOutput(QStringLiteral("identify"),
                         {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), g_run.captured}),
              QStringLiteral("JPEG 352x288"));
    // Each channel converted to an AVI file with a video stream of the recording's length.
    ASSERT_EQ(g_run.converted.size(), 4);
    for (const QString& file : g_run.converted) {
        const QString probe = ToolOutput(
            QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_type:format=format_name,duration"), QStringLiteral("-of"),
             QStringLiteral("default=noprint_wrappers=1"), file});
        EXPECT_TRUE(probe.contains(QStringLiteral("codec_type=video"))) << probe.toStdString();
        EXPECT_TRUE(probe.contains(QStringLiteral("format_name=avi"))) << probe.toStdString();
        const QRegularExpression durationLine(QStringLiteral("duration=([0-9.]+)"));
        const double seconds = durationLine.match(probe).captured(1).toDouble();
        EXPECT_NEAR(seconds, g_run.recordingMs / 1000.0, 0.5) << file.toStdString();
    }
}

// ---- the built program, started twice --------------------------------------------------------

// The top-level windows of the X server that the program of `pid` shows (viewable), through
// the window manager's view of the tree: the window's process id property.
std::vector<QString> ViewableWindowsOf(qint64 pid) {
    std::vector<QString> windows;
    const QString tree = ToolOutput(QStringLiteral("xwininfo"),
                                    {QStringLiteral("-root"), QStringLiteral("-children")});
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-f]+) "),
                                          QRegularExpression::MultilineOption);
    for (auto it = child.globalMatch(tree); it.hasNext();) {
        const QString id = it.next().captured(1);
        const QString owner = ToolOutput(
            QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")});
        if (!owner.trimmed().endsWith(QStringLiteral("= ") + QString::number(pid)))
            continue;
        const QString info = ToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (info.contains(QStringLiteral("Map State: IsViewable")))
            windows.push_back(id);
    }
    return windows;
}

class TwoStartsOnX : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
        m_other = m_home.file("other");
        std::string error;
        ASSERT_TRUE(programtest::MakeTree({"--format", "maple", "--days", "1", "--recordings", "1",
                                           "--alarms", "0", "--length", "2", "--out", m_other},
                                          &error))
            << error;
        m_started = QDateTime::currentDateTime();
    }
    void TearDown() override {
        for (auto& p : m_running) {
            p->kill();
            p->waitForFinished(30000);
        }
        m_running.clear();
        m_app.reset();
        EndToEnd::TearDown();
    }

    QProcess* Start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process->start(QString::fromStdString(testsupport::BinDir() + "korvane"), arguments);
        EXPECT_TRUE(process->waitForStarted(30000));
        m_running.push_back(std::move(process));
        return m_running.back().get();
    }

    // True once a log line written since the test started holds `text`.
    bool WaitForLog(const QString& text) const {
        QElapsedTimer timer;
        timer.start();
        while (!timer.hasExpired(kWaitMs)) {
            QDir log(QString::fromStdString(testsupport::BinDir() + "Log"));
            for (const QFileInfo& f : log.entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
                QFile file(f.filePath());
                if (f.lastModified() >= m_started.addSecs(-2) && file.open(QIODevice::ReadOnly) &&
                    QString::fromUtf8(file.readAll()).contains(text))
                    return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    int m_argc = 1;
    char m_name[16] = "end_to_end";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
    std::string m_other;
    QDateTime m_started;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

TEST_F(TwoStartsOnX, FirstMapsItsWindowAndASecondHandsOverItsFolderAndEnds) {
    QProcess* first = Start({QString::fromStdString(g_run.demo)});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !ViewableWindowsOf(first->processId()).empty(); }, kWaitMs))
        << "the program's window was not mapped";
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();

    QProcess* second = Start({QString::fromStdString(m_other)});
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(ViewableWindowsOf(second->processId()).empty());
    EXPECT_TRUE(WaitForLog(QStringLiteral("hand-over: search folder: ") +
                           QString::fromStdString(m_other) + QLatin1Char('/')));
    // The first goes on with its window, now on the other folder.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_FALSE(ViewableWindowsOf(first->processId()).empty());
}

}  // namespace

// The program makes its own application object; this test program has none before.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
