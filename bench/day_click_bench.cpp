// The main window in this process on a recorder tree of 31 days of eight channels with a
// recording every ten minutes (mkrec, aspen format), the folder searched once:
//
// - DayClickToFirstPicture: from a click on a day of the calendar to the first picture of that
//   day's preview page (each click another day, so no picture is made twice).
//
// The tree goes to /dev/shm when it exists (KORVANE_BENCH_TREES names another folder). The
// window is drawn offscreen unless DISPLAY is set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AVPlay.h"
#include "BenchProgram.h"
#include "BenchTrees.h"
#include "Calendar.h"
#include "DlgPanelFile.h"
#include "DlgPreview.h"
#include "TressloDlg.h"
#include "WndCalendar.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDays = 31;

constexpr int kWaitMs = 120000;

void DayClickToFirstPicture(benchmark::State& state) {
    const std::string root = benchtrees::RunFolder("day-click-bench");
    const std::string tree = root + "card";
    benchtrees::UseHomeIn(root);
    const std::string error = benchtrees::WriteTree(benchprogram::BinDir() + "mkrec", tree, kDays);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        fs::remove_all(root);
        return;
    }
    benchprogram::LoadProgramFiles();
    AVPLAY_Initialize();
    {
        auto dialog = std::make_unique<CTressloDlg>();
        dialog->OnInitDialog();
        dialog->setWindowState(Qt::WindowNoState);
        dialog->resize(1280, 800);
        dialog->show();
        dialog->Search().StartSearch(QString::fromStdString(tree + "/"), true);
        CWndCalendar* calendar = dialog->GetFilePanel()->GetCalendar();
        CDlgPreview* preview = dialog->GetPreview();
        const bool searched = QTest::qWaitFor(
            [&] {
                return !dialog->Search().IsSearching() && !dialog->IsLoadingVisible() &&
                       calendar->GetDates().size() == size_t(kDays);
            },
            kWaitMs);
        if (!searched)
            state.SkipWithError("the tree's days were not shown");
        int day = 1;
        for (auto _ : state) {
            if (!searched)
                break;
            day = day % kDays + 1;
            CCalendar* grid = calendar->GetCalendar();
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->DayBox(day).center());
            const bool pictured = QTest::qWaitFor(
                [&] {
                    const FileGroupList& list = dialog->Search().PlayList();
                    return !list.empty() && list.front().group.start.wDay == day &&
                           !preview->GetPreviewPath(0).isEmpty();
                },
                kWaitMs);
            if (!pictured) {
                state.SkipWithError("no picture for the day");
                break;
            }
            state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        }
    }
    AVPLAY_UnInitialize();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace

BENCHMARK(DayClickToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
