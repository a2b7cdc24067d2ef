// The built program as separate processes under Xvfb, each with a fresh home: closing during
// a long search, termination signals before and after sound started, an unusable runtime
// folder, and the association prompt of a fresh home. Windows are found through the X server
// (the _NET_WM_PID of viewable top-level windows) and driven with events sent to them.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProcessWatch.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "XWindowDriver.h"

// After Qt: Xlib defines names Qt uses.
#include <X11/Xutil.h>

namespace {

using testsupport::TempDir;

constexpr int kWaitMs = 60000;

using testsupport::WaitFor;
using testsupport::XWindowDriver;

// ---- one program run in a home of its own ----------------------------------------------------

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The processes whose environment names `runtime` as their runtime folder.
std::vector<qint64> ProcessesWithRuntime(const QString& runtime) {
    const QByteArray wanted = "XDG_RUNTIME_DIR=" + runtime.toUtf8();
    return testsupport::ProcessesWhose(
        "environ", [&](const QList<QByteArray>& parts) { return parts.contains(wanted); });
}

class ProgramRun {
public:
    ProgramRun() {
        for (const char* name : {"config", "data", "state", "cache", "runtime", "work"})
            QDir().mkpath(Path(name));
        QFile::setPermissions(Path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data"));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), Path("state"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), Path("cache"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        m_env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // A preloaded library would otherwise come before a sanitized program's runtime.
        const QString asan = m_env.value(QStringLiteral("ASAN_OPTIONS"));
        m_env.insert(
            QStringLiteral("ASAN_OPTIONS"),
            asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    }
    ~ProgramRun() {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    QString Path(const char* name) const { return QString::fromStdString(m_home.file(name)); }
    void SetEnv(const QString& name, const QString& value) { m_env.insert(name, value); }

    bool Start(const QStringList& arguments) {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(m_env);
        m_process->setWorkingDirectory(Path("work"));
        m_process->setStandardErrorFile(Path("stderr.txt"));
        m_process->start(QString::fromStdString(testsupport::BinDir() + "korvane"), arguments);
        return m_process->waitForStarted(30000);
    }
    qint64 Pid() const { return m_process ? m_process->processId() : 0; }
    QProcess* Process() const { return m_process.get(); }

    // Ended by itself, normally, with exit code 0, within `ms`.
    ::testing::AssertionResult EndsCleanly(int ms) {
        if (!m_process->waitForFinished(ms))
            return ::testing::AssertionFailure() << "still running after " << ms << " ms";
        if (m_process->exitStatus() != QProcess::NormalExit)
            return ::testing::AssertionFailure() << "crashed; standard error:\n"
                                                 << StandardError().toStdString();
        if (m_process->exitCode() != 0)
            return ::testing::AssertionFailure() << "exit code " << m_process->exitCode();
        return ::testing::AssertionSuccess();
    }

    // Nothing of this run is left: no process with its runtime folder, no core file.
    ::testing::AssertionResult LeftNothing() const {
        const std::vector<qint64> left = ProcessesWithRuntime(Path("runtime"));
        if (!left.empty())
            return ::testing::AssertionFailure() << "process " << left.front() << " left";
        const QStringList cores =
            QDir(Path("work")).entryList({QStringLiteral("core*")}, QDir::Files);
        if (!cores.isEmpty())
            return ::testing::AssertionFailure() << "core file " << cores.front().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The settings file of the run (empty when none was written).
    QString SettingsFile() const {
        QDirIterator it(Path("config"), {QStringLiteral("Player.ini")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    QString StandardError() const { return ReadText(Path("stderr.txt")); }

private:
    TempDir m_home;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_process;
};

// A demo recorder folder made by our writer.
QString MakeDemo(const TempDir& where) {
    const std::string folder = where.file("demo");
    testsupport::ProgramResult made;
    if (!testsupport::RunProgram({testsupport::BinDir() + "mkrec", "--demo", folder}, &made) ||
        made.exitCode != 0)
        return QString();
    return QString::fromStdString(folder);
}

// The threads of a process whose names start with `prefix`.
bool HasThread(qint64 pid, const QString& prefix) {
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (ReadText(tasks + QLatin1Char('/') + task + QStringLiteral("/comm")).startsWith(prefix))
            return true;
    }
    return false;
}

qint64 ModifiedNs(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

qint64 NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A picture of another process's window in the test-shot folder, through ImageMagick's
// import (nothing when either is missing).
void SaveWindowShot(Window window, const QString& name) {
    const QString folder = qEnvironmentVariable("KORVANE_TEST_SHOTS");
    if (folder.isEmpty() || !testsupport::ProgramAvailable("import"))
        return;
    testsupport::ProgramResult shot;
    testsupport::RunProgram(
        {"import", "-window", "0x" + QString::number(window, 16).toStdString(),
         (folder + QLatin1Char('/') + name + QStringLiteral(".png")).toStdString()},
        &shot);
}

class ProcessLife : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.IsOpen())
            GTEST_SKIP() << "no X display";
    }
    testsupport::XWindowDriver m_x;
};

// ---- closing during a long search ------------------------------------------------------------

enum class CloseWay { kEscape, kTitleBar };

std::string CloseWayName(CloseWay way) {
    return way == CloseWay::kEscape ? "Escape" : "TitleBar";
}

// Test listings show the way by name.
void PrintTo(CloseWay way, std::ostream* out) {
    *out << CloseWayName(way);
}

class CloseDuringSearch : public ProcessLife, public ::testing::WithParamInterface<CloseWay> {};

// A tree a search takes long over: a folder of 366 empty day folders read through a delay of
// 20 ms for every folder opened, so every plug-in's folder check walks them slowly.
TEST_P(CloseDuringSearch, EndsTheProcessWithoutCrash) {
    ProgramRun run;
    TempDir tree;
    for (int day = 0; day < 366; ++day) {
        const QDate date = QDate(2024, 1, 1).addDays(day);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tree.file("card/")) +
                                  date.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    const QString card = QString::fromStdString(tree.file("card/"));
    run.SetEnv(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVANE_SLOWDIR_LIB));
    run.SetEnv(QStringLiteral("KORVANE_SLOW_DIR"), card);
    ASSERT_TRUE(run.Start({card}));
    const qint64 pid = run.Pid();
    // The busy window comes up over the main window while the search runs.
    ASSERT_TRUE(WaitFor([&] { return m_x.WindowsOf(pid).size() >= 2; }))
        << run.StandardError().toStdString();
    QThread::msleep(500);
    const Window main = m_x.MainWindowOf(pid);
    ASSERT_NE(main, 0u);
    if (GetParam() == CloseWay::kEscape) {
        // The first Escape cancels the search (the busy window goes), the second asks to close.
        m_x.SendKey(main, XK_Escape);
        ASSERT_TRUE(WaitFor([&] { return m_x.WindowsOf(pid).size() == 1; }, 10000));
    }
    const std::vector<Window> before = m_x.WindowsOf(pid);
    if (GetParam() == CloseWay::kEscape)
        m_x.SendKey(main, XK_Escape);
    else
        m_x.SendClose(main);
    // The close question is the window that was not there; Return answers OK.
    Window question = 0;
    ASSERT_TRUE(WaitFor([&] { return (question = m_x.NewWindowOf(pid, before)) != 0; }, 10000));
    QThread::msleep(300);
    m_x.SendKey(question, XK_Return);
    EXPECT_TRUE(run.EndsCleanly(30000));
    EXPECT_TRUE(run.LeftNothing());
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringSearch,
                         ::testing::Values(CloseWay::kEscape, CloseWay::kTitleBar),
                         [](const ::testing::TestParamInfo<CloseWay>& info) {
                             return CloseWayName(info.param);
                         });

// ---- termination signals ---------------------------------------------------------------------

struct SignalCase {
    int number;
    bool afterSound;
};

std::string SignalCaseName(const SignalCase& c) {
    const char* name = c.number == SIGTERM ? "Term" : c.number == SIGINT ? "Int" : "Hup";
    return std::string(name) + (c.afterSound ? "AfterSound" : "BeforeSound");
}

// Test listings show the case by name.
void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << SignalCaseName(c);
}

class Signals : public ProcessLife, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, EndTheProgramWithItsSettingsSaved) {
    ProgramRun run;
    TempDir work;
    const QString demo = MakeDemo(work);
    ASSERT_FALSE(demo.isEmpty());
    QStringList arguments{demo};
    if (GetParam().afterSound) {
        // A recording file opened at start plays, with its sound.
        QDirIterator it(demo, {QStringLiteral("*.mdv"), QStringLiteral("*.264")}, QDir::Files,
                        QDirIterator::Subdirectories);
        ASSERT_TRUE(it.hasNext());
        arguments = {it.next()};
    }
    ASSERT_TRUE(run.Start(arguments));
    const qint64 pid = run.Pid();
    ASSERT_TRUE(WaitFor([&] { return m_x.MainWindowOf(pid) != 0; }));
    if (GetParam().afterSound)
        ASSERT_TRUE(WaitFor([&] { return HasThread(pid, QStringLiteral("SDLAudio")); }))
            << "sound never started";
    else
        QThread::msleep(1500);
    const qint64 signalled = NowNs();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), GetParam().number), 0);
    EXPECT_TRUE(run.EndsCleanly(5000));
    EXPECT_TRUE(run.LeftNothing());
    const QString settings = run.SettingsFile();
    ASSERT_FALSE(settings.isEmpty());
    // The settings written at the end replaced the file after the signal.
    EXPECT_GE(ModifiedNs(settings), signalled);
    EXPECT_TRUE(ReadText(settings).contains(QStringLiteral("[CHEAKSTAT]")));
}

INSTANTIATE_TEST_SUITE_P(Cases, Signals,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGTERM, true},
                                           SignalCase{SIGINT, true}, SignalCase{SIGHUP, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return SignalCaseName(info.param);
                         });

// ---- termination signals while a modal window is open ---------------------------------------

// What holds the program's event loop when the signal comes.
enum class Holding { kCloseQuestion, kCloseQuestionOfWindowManager, kAssociationPrompt };

struct HeldCase {
    Holding holding;
    int number;
};

std::string HeldCaseName(const HeldCase& c) {
    const char* held = c.holding == Holding::kCloseQuestion ? "CloseQuestion"
                       : c.holding == Holding::kCloseQuestionOfWindowManager
                           ? "WindowManagerCloseQuestion"
                           : "StartUpPrompt";
    return std::string(held) + (c.number == SIGTERM ? "Term" : "Int");
}

// Test listings show the case by name.
void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << HeldCaseName(c);
}

class SignalsWhileHeld : public ProcessLife, public ::testing::WithParamInterface<HeldCase> {};

// A modal box runs an event loop of its own inside the main one: the signal ends the program
// from there, with the box open, and the log says it ends only because it does.
TEST_P(SignalsWhileHeld, EndTheProgram) {
    ProgramRun run;
    TempDir work;
    QStringList arguments;
    const bool closing = GetParam().holding != Holding::kAssociationPrompt;
    if (closing) {
        const QString demo = MakeDemo(work);
        ASSERT_FALSE(demo.isEmpty());
        arguments = {demo};  // started on a folder, it asks nothing at start
    }
    ASSERT_TRUE(run.Start(arguments));
    const qint64 pid = run.Pid();
    Window held = 0;
    if (closing) {
        Window main = 0;
        ASSERT_TRUE(WaitFor([&] { return m_x.Area(main = m_x.MainWindowOf(pid)) > 800L * 600L; }))
            << run.StandardError().toStdString();
        // The search of the folder has ended (its busy window is gone).
        ASSERT_TRUE(WaitFor([&] { return m_x.WindowsOf(pid).size() == 1; }));
        QThread::msleep(1000);
        const std::vector<Window> before = m_x.WindowsOf(pid);
        // Escape asks as the close button does; the window manager's close asks the same.
        if (GetParam().holding == Holding::kCloseQuestion)
            m_x.SendKey(main, XK_Escape);
        else
            m_x.SendClose(main);
        ASSERT_TRUE(WaitFor([&] { return (held = m_x.NewWindowOf(pid, before)) != 0; }, 10000))
            << "the close question did not open";
    } else {
        // A fresh home: the association prompt comes before the main window.
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<Window> windows = m_x.WindowsOf(pid);
            held = windows.size() == 1 ? windows.front() : 0;
            return held != 0;
        })) << run.StandardError().toStdString();
    }
    QThread::msleep(500);
    SaveWindowShot(held, QStringLiteral("process_signal_%1_held")
                             .arg(QString::fromStdString(HeldCaseName(GetParam()))));
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), GetParam().number), 0);
    EXPECT_TRUE(run.EndsCleanly(20000)) << "with the modal window open";
    EXPECT_TRUE(run.LeftNothing());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalsWhileHeld,
    ::testing::Values(HeldCase{Holding::kCloseQuestion, SIGTERM},
                      HeldCase{Holding::kCloseQuestion, SIGINT},
                      HeldCase{Holding::kCloseQuestionOfWindowManager, SIGTERM},
                      HeldCase{Holding::kAssociationPrompt, SIGTERM}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return HeldCaseName(info.param); });

// ---- an unusable runtime folder --------------------------------------------------------------

TEST_F(ProcessLife, RuntimeFolderThatIsAFileStartsWithoutHandOver) {
    ProgramRun run;
    TempDir work;
    const QString notAFolder = QString::fromStdString(work.file("runtime-file"));
    ASSERT_TRUE(testsupport::WriteFileText(notAFolder.toStdString(), "x"));
    run.SetEnv(QStringLiteral("XDG_RUNTIME_DIR"), notAFolder);
    ASSERT_TRUE(run.Start({run.Path("work")}));
    const qint64 pid = run.Pid();
    // The main window comes up (no wait for an instance that does not exist).
    ASSERT_TRUE(WaitFor([&] { return m_x.Area(m_x.MainWindowOf(pid)) > 800L * 600L; }, 30000))
        << run.StandardError().toStdString();
    const QString said = run.StandardError();
    EXPECT_TRUE(said.contains(QStringLiteral("single-instance hand-over is off")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("does not answer"))) << said.toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    EXPECT_TRUE(run.EndsCleanly(5000));
}

// ---- starts on two displays -------------------------------------------------------------------

// An X server of the test's own beside the test run's: a second display of the same user.
class SecondDisplay {
public:
    SecondDisplay() {
        if (!testsupport::ProgramAvailable("Xvfb"))
            return;
        m_server.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(30000))
            return;
        // The server writes its display number once it accepts connections.
        QByteArray number;
        WaitFor(
            [&] {
                m_server.waitForReadyRead(100);
                number += m_server.readAllStandardOutput();
                return number.contains('\n') || m_server.state() != QProcess::Running;
            },
            30000);
        if (!number.trimmed().isEmpty())
            m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~SecondDisplay() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished(10000);
        }
    }
    SecondDisplay(const SecondDisplay&) = delete;
    SecondDisplay& operator=(const SecondDisplay&) = delete;
    // ":N"; empty when the server could not be started.
    const QString& Name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// What the X server shows of a window, 0xRRGGBB pixels row by row; empty when it cannot be
// read.
std::vector<unsigned long> WindowPixels(XWindowDriver& x, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x.Connection(), window, &attributes) ||
        attributes.map_state != IsViewable)
        return {};
    XImage* image = XGetImage(x.Connection(), window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<size_t>(attributes.width) * attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x0 = 0; x0 < attributes.width; ++x0)
            pixels.push_back(XGetPixel(image, x0, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// Waits until the window shows the same picture on two looks a second apart; that picture.
std::vector<unsigned long> SettledPixels(XWindowDriver& x, Window window) {
    std::vector<unsigned long> last;
    std::vector<unsigned long> now;
    WaitFor(
        [&] {
            last = WindowPixels(x, window);
            QThread::msleep(1000);
            now = WindowPixels(x, window);
            return !now.empty() && now == last;
        },
        kWaitMs);
    return now;
}

// A picture of a window of display `display` in the test-shot folder.
void SaveWindowShotOn(const QString& display, Window window, const QString& name) {
    const QString folder = qEnvironmentVariable("KORVANE_TEST_SHOTS");
    if (folder.isEmpty() || !testsupport::ProgramAvailable("import"))
        return;
    testsupport::ProgramResult shot;
    testsupport::RunProgram(
        {"import", "-display", display.toStdString(), "-window",
         "0x" + QString::number(window, 16).toStdString(),
         (folder + QLatin1Char('/') + name + QStringLiteral(".png")).toStdString()},
        &shot);
}

// A recorder tree of one day with two short recordings.
QString MakeDay(const TempDir& where, const char* name, const char* day) {
    const std::string folder = where.file(name);
    testsupport::ProgramResult made;
    if (!testsupport::RunProgram(
            {testsupport::BinDir() + "mkrec", "--format", "cedar", "--days", "1", "--first-day",
             day, "--recordings", "2", "--alarms", "0", "--length", "4", "--out", folder},
            &made) ||
        made.exitCode != 0)
        return QString();
    return QString::fromStdString(folder);
}

// The same user starts the program on a second display while it runs on the first: the new
// start shows its own window on its own display and leaves the first one alone; a start on
// the first display hands its folder over as before.
TEST_F(ProcessLife, AStartOnAnotherDisplayOpensItsOwnWindowThere) {
    SecondDisplay other;
    if (other.Name().isEmpty())
        GTEST_SKIP() << "no second X server (Xvfb) can be started here";
    XWindowDriver there(other.Name().toLocal8Bit().constData());
    ASSERT_TRUE(there.IsOpen()) << other.Name().toStdString();
    TempDir work;
    const QString march = MakeDay(work, "march", "2024-03-15");
    const QString may = MakeDay(work, "may", "2024-05-14");
    ASSERT_FALSE(march.isEmpty());
    ASSERT_FALSE(may.isEmpty());

    ProgramRun first;
    ASSERT_TRUE(first.Start({march}));
    Window main = 0;
    ASSERT_TRUE(WaitFor([&] {
        return m_x.Area(main = m_x.MainWindowOf(first.Pid())) > 800L * 600L;
    })) << first.StandardError().toStdString();
    const std::vector<unsigned long> before = SettledPixels(m_x, main);
    ASSERT_FALSE(before.empty());
    SaveWindowShot(main, QStringLiteral("process_two_displays_first"));

    // The same user's runtime folder, the other display.
    ProgramRun second;
    second.SetEnv(QStringLiteral("XDG_RUNTIME_DIR"), first.Path("runtime"));
    second.SetEnv(QStringLiteral("DISPLAY"), other.Name());
    ASSERT_TRUE(second.Start({may}));
    Window secondMain = 0;
    EXPECT_TRUE(WaitFor([&] {
        return there.Area(secondMain = there.MainWindowOf(second.Pid())) > 800L * 600L;
    })) << "no window on "
        << other.Name().toStdString() << "\n"
        << second.StandardError().toStdString();
    if (secondMain) {
        EXPECT_FALSE(SettledPixels(there, secondMain).empty());
        SaveWindowShotOn(other.Name(), secondMain, QStringLiteral("process_two_displays_second"));
    }
    EXPECT_FALSE(second.Process()->waitForFinished(0)) << "the start on the other display ended";
    EXPECT_TRUE(m_x.WindowsOf(second.Pid()).empty()) << "a window on the first display";
    // The first program did not search the other folder: its window shows what it showed.
    EXPECT_TRUE(SettledPixels(m_x, main) == before) << "the first window changed";

    // A start on the first display hands its folder to the program there, which lists it.
    ProgramRun third;
    third.SetEnv(QStringLiteral("XDG_RUNTIME_DIR"), first.Path("runtime"));
    ASSERT_TRUE(third.Start({may}));
    EXPECT_TRUE(third.EndsCleanly(60000));
    EXPECT_TRUE(WaitFor([&] { return SettledPixels(m_x, main) != before; }))
        << "the hand-over on the first display did not reach the program there";
    SaveWindowShot(main, QStringLiteral("process_two_displays_first_handed_over"));
}

// ---- the association prompt of a fresh home --------------------------------------------------

TEST_F(ProcessLife, FreshHomeAsksForTheAssociationAtStart) {
    ProgramRun run;
    ASSERT_TRUE(run.Start({}));
    const qint64 pid = run.Pid();
    // The prompt comes before the main window: the only window of the process.
    Window prompt = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<Window> windows = m_x.WindowsOf(pid);
        prompt = windows.size() == 1 ? windows.front() : 0;
        return prompt != 0;
    })) << run.StandardError().toStdString();
    QThread::msleep(500);
    ASSERT_EQ(m_x.WindowsOf(pid).size(), 1u) << "more than the prompt is showing";
    EXPECT_LT(m_x.Area(prompt), 800L * 600L);
    SaveWindowShot(prompt, QStringLiteral("process_association_prompt_at_start"));
    m_x.SendKey(prompt, XK_Return);
    // Answered: the main window comes up and the association is in the home's own files.
    ASSERT_TRUE(WaitFor([&] { return m_x.Area(m_x.MainWindowOf(pid)) > 800L * 600L; }));
    QDirIterator lists(run.Path("config"), {QStringLiteral("mimeapps.list")}, QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(lists.hasNext());
    EXPECT_TRUE(ReadText(lists.next()).contains(QStringLiteral("korvane")));
    QDirIterator desktop(run.Path("data"), {QStringLiteral("*.desktop")}, QDir::Files,
                         QDirIterator::Subdirectories);
    ASSERT_TRUE(desktop.hasNext());
    EXPECT_TRUE(ReadText(desktop.next()).contains(QStringLiteral("Exec=")));
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    EXPECT_TRUE(run.EndsCleanly(5000));
}

}  // namespace
