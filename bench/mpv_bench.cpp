// The player against mpv, the figure a user would compare: the same four MP4 files of
// realistic 720p (moving detail at x264's usual settings, B-frames, key frames 10 s apart, ten
// seconds at 25 pictures a second, no sound) played at normal speed to their end in four
// windows of 640x360 on the X server, every picture shown.
//
// - ours: one player of four channels through the MP4 plug-in into four windows of this
//   process; the displayer is the one the display library chooses at start-up
//   (KORVANE_SOFTWARE_DISPLAY: see README);
// - mpv: four mpv processes side by side, one file and one window each (Debian's mpv,
//   `--vo=x11` or `--vo=gpu`, no hardware decoding, one decoding thread, no frame dropping);
//   their start-up, the same four processes stopping after their first picture, is taken off.
//   `--vo=gpu` is given `--gpu-sw`: without it mpv refuses a software OpenGL (Mesa's llvmpipe,
//   as under Xvfb), where our OpenGL displayer runs all the same.
//
// Each side's CPU includes the X server's. The sides alternate over kMinRounds rounds
// (BenchRounds.h); `ratio` (ours / mpv) is the median of the rounds' ratios with its lowest and
// highest; `shown`, `due` and `dropped` count our pictures, printed with the figures whatever
// was dropped (mpv is run without frame dropping, and a run of it that fails gives no ratio).
// Without DISPLAY or mpv the case says so.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AVFileMgr.h"
#include "BenchPlay.h"
#include "BenchRounds.h"
#include "BenchXServer.h"
#include "Mp4Writer.h"
#include "MulPlay.h"
#include "PathUtil.h"
#include "PlayFixture.h"
#include "RunProgram.h"

extern char** environ;

namespace {

constexpr int kChannels = 4;
constexpr int kFps = 25;
constexpr int kFrames = 10 * kFps;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr const char* kMp4Key = "libsorvat_mp4.so";

using benchplay::CpuSeconds;

// The four files, written once per process and removed at exit.
struct Files {
    std::string folder;
    std::vector<std::string> paths;
    ~Files() {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

const Files* FilesOnce(std::string* error) {
    static std::unique_ptr<Files> made;
    if (made)
        return made.get();
    auto files = std::make_unique<Files>();
    files->folder = "/tmp/korvane-mpv-bench-" + std::to_string(getpid()) + "/";
    if (!CreateFolderPath(files->folder)) {
        *error = "cannot make " + files->folder;
        return nullptr;
    }
    mp4rec::Mp4RecordingPlan plan;
    plan.withAudio = false;
    plan.video.width = 1280;
    plan.video.height = 720;
    plan.video.fps = kFps;
    plan.video.frameCount = kFrames;
    plan.video.gop = kFrames;
    plan.video.crf = 23;
    plan.video.usualSettings = true;
    for (int c = 0; c < kChannels; ++c) {
        const std::string path = files->folder + "CH" + std::to_string(c + 1) + ".mp4";
        if (!mp4rec::WriteMp4Recording(path, plan, nullptr, error))
            return nullptr;
        files->paths.push_back(path);
    }
    made = std::move(files);
    return made.get();
}

using benchplay::EndWait;

// One play of ours to its end: the process's and the X server's CPU seconds; the pictures
// shown are added to `shown`. Negative when the files or windows cannot be opened.
double PlayOurs(const Files& files, uint64_t* shown) {
    TestWindows windows(kChannels, kWidth, kHeight);
    if (!windows.Ok())
        return -1;
    std::vector<std::array<char, AV_PATH_SIZE>> paths(kChannels);
    std::vector<int32_t> numbers;
    for (int c = 0; c < kChannels; ++c) {
        paths[c].fill(0);
        std::snprintf(paths[c].data(), AV_PATH_SIZE, "%s", files.paths[c].c_str());
        numbers.push_back(c);
    }
    std::vector<uint32_t> ids = windows.Ids();
    EndWait end;
    CMulPlay player;
    if (player.Open(kMp4Key, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(paths.data()),
                    numbers.data(), ids.data(), kChannels, nullptr, 0, 1) != 0)
        return -1;
    player.SetEndCallBack(&end, &EndWait::OnEnd);
    const double before = CpuSeconds(RUSAGE_SELF);
    const double serverBefore = benchxserver::XServerCpuSeconds();
    player.Play();
    end.Wait();
    const double spent = CpuSeconds(RUSAGE_SELF) - before;
    const double server = benchxserver::XServerCpuSeconds() - serverBefore;
    player.ForEachChannel([&](CPlayer& c) { *shown += c.PicturesShown(); });
    player.Close();
    return spent + server;
}

// Four mpv processes side by side, one file and one window each, to their end (or to their
// first picture): their CPU seconds and the X server's; negative when one fails.
double PlayMpv(const Files& files, const std::string& vo, bool firstPictureOnly) {
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    const double serverBefore = benchxserver::XServerCpuSeconds();
    std::vector<pid_t> running;
    for (int c = 0; c < kChannels; ++c) {
        std::vector<std::string> args = {
            "mpv",
            "--no-config",
            "--really-quiet",
            "--vo=" + vo,
            "--hwdec=no",
            "--vd-lavc-threads=1",
            "--framedrop=no",
            "--no-audio",
            "--no-osc",
            "--osd-level=0",
            "--no-input-default-bindings",
            "--input-vo-keyboard=no",
            "--keep-open=no",
            "--no-border",
            "--geometry=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "+" +
                std::to_string((c % 2) * kWidth) + "+" + std::to_string((c / 2) * kHeight)};
        if (vo == "gpu")
            args.push_back("--gpu-sw");
        if (firstPictureOnly)
            args.push_back("--frames=1");
        args.push_back(files.paths[c]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "mpv", nullptr, nullptr, argv.data(), environ) != 0)
            break;
        running.push_back(pid);
    }
    bool ok = running.size() == static_cast<size_t>(kChannels);
    for (pid_t pid : running) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    if (!ok)
        return -1;
    return CpuSeconds(RUSAGE_CHILDREN) - before + benchxserver::XServerCpuSeconds() - serverBefore;
}

void BM_PlayAgainstMpv(benchmark::State& state, const std::string& vo) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (DISPLAY)");
        return;
    }
    if (!testsupport::ProgramAvailable("mpv")) {
        state.SkipWithError("mpv is not installed");
        return;
    }
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(GetExeParentFolder() + "bin/");
        _AVSHOW_Initialize();
        return CAVFileMgr::GetInstance()->Find(kMp4Key) != nullptr;
    }();
    std::string error;
    const Files* files = loaded ? FilesOnce(&error) : nullptr;
    if (!files) {
        state.SkipWithError(loaded ? error.c_str() : "the MP4 plug-in is not built");
        return;
    }
    uint64_t shown = 0;
    double mpvWhole = 0, mpvStart = 0, ours = 0;
    auto our = [&] {
        const double s = PlayOurs(*files, &shown);
        ours += s;
        return s;
    };
    // mpv's work in this round: its whole play less a start-up run on the same files; 0 when
    // the work cannot be told from the start-up.
    auto their = [&] {
        benchrounds::ProcessWork once;
        once.Add(PlayMpv(*files, vo, false), PlayMpv(*files, vo, true));
        mpvWhole += once.whole.front();
        mpvStart += once.start.front();
        return once.Work();
    };
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(benchrounds::kMinRounds, our, their);
    const double runs = static_cast<double>(rounds.ours.size());
    const uint64_t due = static_cast<uint64_t>(runs) * kChannels * kFrames;
    benchplay::ReportPictures(state, "", shown, due);
    state.counters["ours_s"] = ours / runs;
    state.counters["mpv_s"] = mpvWhole / runs;
    state.counters["mpv_start_s"] = mpvStart / runs;
    if (!benchrounds::Report(state, "ratio", rounds.ratios))
        state.SetLabel("mpv failed, or its work was too small to tell from its start-up");
}

BENCHMARK_CAPTURE(BM_PlayAgainstMpv, x11, std::string("x11"))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PlayAgainstMpv, gpu, std::string("gpu"))
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The plug-ins go before the process ends, while their own statics still stand.
    CAVFileMgr::ReleaseInstance();
    return 0;
}
