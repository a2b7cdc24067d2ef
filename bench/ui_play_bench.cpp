// What the main program adds to the engine's work while a recording plays, for recordings of
// four and of nine D1 channels, in one run:
//
// - ProgramAgainstEngine/channels:N: the main window in this process searches a recorder tree
//   and plays its recording from the first preview picture, at normal speed with its sound,
//   map, charts and control bar; then the engine alone plays the same recording through its
//   interface into N bare native windows of the sizes the video view gave its channel windows,
//   with the same sound. Over the same stretch of play the whole process's CPU (user and
//   system) is measured in each, after the first seconds; the counters are percents of one core
//   (program_cpu_pct, engine_cpu_pct) and the program's CPU over the engine's (ui_ratio), the
//   median of alternated rounds with its lowest and highest.
//
// The trees (mkrec, cedar format: one file per channel, a moment's files grouped by the search;
// one recording of 40 s at 704x576 and 25 pictures a second) go to /dev/shm when it exists
// (KORVANE_BENCH_TREES names another folder). The engine draws into X windows: the benchmark
// needs an X display (DISPLAY); the X server's own CPU is not counted.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AVPlay.h"
#include "BenchProgram.h"
#include "BenchRounds.h"
#include "BenchTrees.h"
#include "DlgPreview.h"
#include "DlgVideo.h"
#include "RunProgram.h"
#include "ShellFunctions.h"
#include "TressloDlg.h"
#include "WndPreview.h"
#include "WndVideo.h"
#include "WndView.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;
constexpr int kRecordingSeconds = 40;
constexpr int kSettleMs = 3000;    // play before measuring: opening, first pictures, caches
constexpr int kMeasureMs = 15000;  // the stretch of play measured

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's CPU over kMeasureMs of play with the event loop running, in percent of one
// core, after kSettleMs.
double MeasurePlay() {
    QTest::qWait(kSettleMs);
    const double before = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(kMeasureMs);
    return 100.0 * (CpuSeconds() - before) / (wall.nsecsElapsed() / 1e9);
}

// One recording of `channels` channels; mkrec's error, else empty.
std::string WriteTree(const std::string& out, int channels) {
    testsupport::ProgramResult run;
    const std::vector<std::string> command = {benchprogram::BinDir() + "mkrec",
                                              "--format",
                                              "cedar",
                                              "--out",
                                              out,
                                              "--days",
                                              "1",
                                              "--channels",
                                              std::to_string(channels),
                                              "--recordings",
                                              "1",
                                              "--alarms",
                                              "0",
                                              "--length",
                                              std::to_string(kRecordingSeconds),
                                              "--size",
                                              "704x576"};
    if (!testsupport::RunProgram(command, &run))
        return "mkrec did not run: " + run.err;
    return run.exitCode == 0 ? std::string() : "mkrec failed: " + run.err;
}

struct ProgramRun {
    double cpuPercent = 0;
    FileGroupCopy played{};
    std::vector<QRect> windows;  // the channel windows' places in the video view
    std::string error;
};

// The main window plays the tree's recording from its preview page.
ProgramRun PlayInTheProgram(const std::string& tree, int channels) {
    ProgramRun run;
    auto dialog = std::make_unique<CTressloDlg>();
    dialog->OnInitDialog();
    dialog->setWindowState(Qt::WindowNoState);
    dialog->resize(1600, 900);
    dialog->show();
    dialog->Search().StartSearch(QString::fromStdString(tree + "/"), true);
    CDlgPreview* preview = dialog->GetPreview();
    if (!QTest::qWaitFor(
            [&] {
                return !dialog->Search().IsSearching() && !dialog->IsLoadingVisible() &&
                       dialog->Search().PlayList().size() == 1 &&
                       !preview->GetPreviewPath(0).isEmpty();
            },
            kWaitMs)) {
        run.error = "the recording was not found";
        return run;
    }
    QTest::mouseDClick(preview->Cell(0), Qt::LeftButton);
    CDlgVideo* video = dialog->GetVideoView();
    if (!QTest::qWaitFor(
            [&] { return video->IsPlayerOpen() && video->GetOpenChannelCount() == channels; },
            kWaitMs)) {
        run.error = "the program did not play every channel";
        return run;
    }
    video->GetShownGroup(&run.played);
    run.cpuPercent = MeasurePlay();
    for (int i = 0; i < channels; ++i) {
        const CWndView* view = video->GetChannelWnd(i)->GetPictureWindow();
        run.windows.push_back(QRect(view->mapTo(dialog.get(), QPoint(0, 0)), view->size()));
    }
    video->StopPlay();
    return run;
}

// The engine alone plays the recording into bare native windows at the given places.
double PlayInTheEngine(const FileGroupCopy& played, const std::vector<QRect>& places,
                       std::string* error) {
    QWidget host;
    host.resize(1600, 900);
    std::vector<uint32_t> windows;
    for (const QRect& place : places) {
        auto* window = new QWidget(&host);
        window->setAttribute(Qt::WA_NativeWindow);
        window->setGeometry(place);
        windows.push_back(static_cast<uint32_t>(window->winId()));
    }
    host.show();
    if (!QTest::qWaitForWindowExposed(&host, kWaitMs)) {
        *error = "the engine's windows were not shown";
        return 0;
    }
    AVPLAY_HANDLE handle = 0;
    const FileGroupRecord& group = played.group;
    if (AVPLAY_OpenFile(nullptr, group.paths, group.channels, windows.data(),
                        static_cast<int32_t>(windows.size()), nullptr, 0, 1, &handle) != 0) {
        *error = "the engine did not open the recording";
        return 0;
    }
    AVPLAY_Play(handle);
    AVPLAY_PlaySound(handle, 0);
    const double percent = MeasurePlay();
    AVPLAY_Stop(handle);
    AVPLAY_CloseFile(handle);
    return percent;
}

void ProgramAgainstEngine(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const std::string root = benchtrees::RunFolder("ui-play-bench");
    const std::string tree = root + "card";
    benchtrees::UseHomeIn(root);
    const std::string written = WriteTree(tree, channels);
    if (!written.empty()) {
        state.SkipWithError(written.c_str());
        fs::remove_all(root);
        return;
    }
    benchprogram::LoadProgramFiles();
    AVPLAY_Initialize();
    // Rounds of the program's play and the engine's alone, the engine first in every other
    // round (never the first); the engine plays the recording into windows of the places the
    // program's latest play gave its channels.
    std::vector<double> programPct, enginePct, ratios;
    ProgramRun previous;
    int round = 0;
    for (auto _ : state) {
        std::string error;
        double engine = 0;
        const bool engineFirst = round++ % 2 == 1;
        if (engineFirst)
            engine = PlayInTheEngine(previous.played, previous.windows, &error);
        const ProgramRun program = error.empty() ? PlayInTheProgram(tree, channels) : ProgramRun{};
        if (error.empty() && !program.error.empty())
            error = program.error;
        if (error.empty() && !engineFirst)
            engine = PlayInTheEngine(program.played, program.windows, &error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        previous = program;
        state.SetIterationTime(2 * (kSettleMs + kMeasureMs) / 1000.0);
        programPct.push_back(program.cpuPercent);
        enginePct.push_back(engine);
        if (engine > 0)
            ratios.push_back(program.cpuPercent / engine);
    }
    if (!ratios.empty()) {
        state.counters["program_cpu_pct"] = benchrounds::Median(programPct);
        state.counters["engine_cpu_pct"] = benchrounds::Median(enginePct);
        benchrounds::Report(state, "ui_ratio", ratios);
    }
    AVPLAY_UnInitialize();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace

BENCHMARK(ProgramAgainstEngine)
    ->ArgName("channels")
    ->Arg(4)
    ->Arg(9)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(benchrounds::kMinRounds);

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "ui_play_bench: the engine draws into X windows; set DISPLAY\n");
        return 1;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
