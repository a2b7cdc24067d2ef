// The main program as the operator starts it, on recorder trees of 1, 31 and 365 days of eight
// channels with a recording every ten minutes (mkrec, aspen format):
//
// - StartToDaysShown: each start runs the program's own start-up routine in a child process of
//   its own (forked before anything of Qt exists, with a home of its own: settings, caches,
//   instance lock) and reads the moments from its widgets, not from its log: `mapped_ms` when
//   the main window is shown on the screen, `days_ms` when the calendar shows a month of the
//   searched days with its days marked and neither a search nor the loading window is left,
//   `preview_ms` when the preview page shows its first picture; each the median of the starts,
//   from the fork. The iteration time is the days shown. `peak_MiB` is the child's peak
//   resident memory (VmHWM) when the days are shown, `peak_preview_MiB` at the first picture.
//   Loading the program's libraries is not counted: they are loaded before the fork.
//
// The trees are written once per run into /dev/shm when it exists (KORVANE_BENCH_TREES names
// another folder), so that writing them takes a minute rather than the disk's time, and
// removed at the end. The program runs on the offscreen platform unless DISPLAY is set.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProgram.h"
#include "BenchRounds.h"
#include "BenchTrees.h"
#include "Calendar.h"
#include "DlgPanelFile.h"
#include "DlgPreview.h"
#include "PathManager.h"
#include "Setting.h"
#include "TressloApp.h"
#include "TressloDlg.h"
#include "WndCalendar.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using benchtrees::kChannels;
using benchtrees::kEveryMinutes;
constexpr auto kTimeout = std::chrono::minutes(10);

std::string BinDir() {
    return benchprogram::BinDir();
}
// The folder the trees go to, made once and removed at exit.
class TreeFolder {
public:
    TreeFolder() {
        m_root = benchtrees::RunFolder("app-bench");
        fs::create_directories(m_root);
    }
    ~TreeFolder() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

TreeFolder& Trees() {
    static TreeFolder folder;
    return folder;
}

// The tree of `days` days, written on first use; empty when mkrec failed.
std::string Tree(int days) {
    static std::map<int, std::string> made;
    auto at = made.find(days);
    if (at != made.end())
        return at->second;
    const std::string folder = Trees().Root() + "days" + std::to_string(days);
    const std::string error = benchtrees::WriteTree(BinDir() + "mkrec", folder, days);
    made[days] = error.empty() ? folder + "/" : std::string();
    if (!error.empty())
        std::fprintf(stderr, "%s\n", error.c_str());
    return made[days];
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's peak resident memory in kibibytes (0 when it cannot be read).
long PeakKiB() {
    std::istringstream status(ReadFile("/proc/self/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// What one start reports from its child: seconds from the fork, -1 for never.
struct StartTimes {
    double mapped = -1;
    double daysShown = -1;
    double firstPreview = -1;
    long peakAtDaysKiB = 0;
    long peakAtPreviewKiB = 0;
};

// The child's watch over the running program: polls its widgets from the program's own event
// loop, and once the first preview is shown (or the time is up) writes what it saw to the
// pipe and ends the child at once.
struct Watch {
    Clock::time_point forked;
    int days = 0;
    int pipe = -1;
    StartTimes times;

    double Since() const { return std::chrono::duration<double>(Clock::now() - forked).count(); }

    static CTressloDlg* MainWindow() {
        CTressloApp* app = CTressloApp::Instance();
        return app ? dynamic_cast<CTressloDlg*>(app->MainWindow()) : nullptr;
    }

    bool DaysShown(CTressloDlg* dialog) const {
        if (dialog->Search().IsSearching() || dialog->IsLoadingVisible())
            return false;
        CWndCalendar* calendar = dialog->GetFilePanel()->GetCalendar();
        const std::vector<DateEntry> dates = calendar->GetDates();
        if (dates.size() != static_cast<size_t>(days))
            return false;
        CCalendar* grid = calendar->GetCalendar();
        if (!grid->isVisible() || grid->GetMarkMask() == 0)
            return false;
        for (const DateEntry& d : dates)
            if (d.year == grid->GetYear() && d.month == grid->GetMonth() &&
                (grid->GetMarkMask() & (1u << d.day)))
                return true;
        return false;
    }

    void Poll() {
        CTressloDlg* dialog = MainWindow();
        if (dialog) {
            if (times.mapped < 0 && dialog->isVisible() && dialog->windowHandle() &&
                dialog->windowHandle()->isExposed())
                times.mapped = Since();
            if (times.daysShown < 0 && DaysShown(dialog)) {
                times.daysShown = Since();
                times.peakAtDaysKiB = PeakKiB();
            }
            if (times.daysShown >= 0 && times.firstPreview < 0 &&
                !dialog->GetPreview()->GetPreviewPath(0).isEmpty()) {
                times.firstPreview = Since();
                times.peakAtPreviewKiB = PeakKiB();
            }
        }
        if (times.firstPreview >= 0 || Clock::now() - forked > kTimeout) {
            const ssize_t written = write(pipe, &times, sizeof times);
            _exit(written == static_cast<ssize_t>(sizeof times) ? 0 : 1);
        }
    }
};

Watch* g_watch = nullptr;

void StartWatch() {
    auto* timer = new QTimer(qApp);  // owned by the application
    QObject::connect(timer, &QTimer::timeout, [] { g_watch->Poll(); });
    timer->start(5);
}

// The child: a home of its own, then the program's start-up on `folder`; never returns.
[[noreturn]] void RunChild(const std::string& folder, const std::string& home, Watch* watch) {
    for (const char* sub : {"config", "data", "state", "cache", "run"})
        fs::create_directories(home + sub);
    chmod((home + "run").c_str(), 0700);
    setenv("XDG_CONFIG_HOME", (home + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "run").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program's read-only files are those beside the built program.
    CSetting::Instance()->SetExecutablePath(QString::fromStdString(BinDir() + "korvane"));
    CPathManager::Instance().Load(QString::fromStdString(BinDir()));
    g_watch = watch;
    qAddPreRoutine(&StartWatch);
    std::string program = BinDir() + "korvane";
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    CTressloApp::Main(2, argv);
    _exit(1);  // the watch ends the child; the program ending first is a failure
}

// One start of the program on `folder`: what its child saw; false on a time-out or when the
// program ended before its first preview.
bool StartOnce(const std::string& folder, int days, StartTimes* times) {
    const std::string home =
        Trees().Root() + "home-" + std::to_string(Clock::now().time_since_epoch().count()) + "/";
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    Watch watch;
    watch.days = days;
    watch.pipe = fds[1];
    watch.forked = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        RunChild(folder, home, &watch);
    }
    close(fds[1]);
    pollfd wait{fds[0], POLLIN, 0};
    const int waitMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kTimeout).count() + 30000);
    bool read = false;
    if (poll(&wait, 1, waitMs) == 1)
        read = ::read(fds[0], times, sizeof *times) == static_cast<ssize_t>(sizeof *times);
    close(fds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return read && times->daysShown >= 0 && times->firstPreview >= 0;
}

void StartToDaysShown(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    const std::string tree = Tree(days);
    if (tree.empty()) {
        state.SkipWithError("mkrec could not write the tree");
        return;
    }
    std::vector<double> mapped, shown, preview;
    long peak = 0, peakPreview = 0;
    for (auto _ : state) {
        StartTimes times;
        if (!StartOnce(tree, days, &times)) {
            state.SkipWithError(times.daysShown < 0 ? "the program did not show the days in time"
                                                    : "the program showed no preview in time");
            return;
        }
        state.SetIterationTime(times.daysShown);
        mapped.push_back(times.mapped * 1000);
        shown.push_back(times.daysShown * 1000);
        preview.push_back(times.firstPreview * 1000);
        peak = std::max(peak, times.peakAtDaysKiB);
        peakPreview = std::max(peakPreview, times.peakAtPreviewKiB);
    }
    state.counters["mapped_ms"] = benchrounds::Median(mapped);
    state.counters["days_ms"] = benchrounds::Median(shown);
    state.counters["preview_ms"] = benchrounds::Median(preview);
    state.counters["peak_MiB"] = peak / 1024.0;
    state.counters["peak_preview_MiB"] = peakPreview / 1024.0;
    state.counters["recordings"] = days * (1440 / kEveryMinutes);
    state.counters["files"] = days * (1440 / kEveryMinutes) * kChannels;
    state.counters["load"] = benchrounds::LoadAverage();
}

}  // namespace

BENCHMARK(StartToDaysShown)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(31)
    ->Arg(365)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchrounds::kMinRounds);

BENCHMARK_MAIN();
