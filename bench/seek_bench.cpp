// Seek latency on a 1080p H.264 stream as a camera writes it (B-frames, key frames 10 s
// apart), in MP4: from AVPLAY's seek during paused play to the picture at the target shown,
// against ffmpeg's accurate seek to the same time (`ffmpeg -ss T -i clip -frames:v 1 -f null
// -`, which also decodes from the key frame before T), its start-up (the same command at time
// 0, which opens the file and decodes the key frame) taken off. The sides alternate over
// rounds (BenchRounds.h), the engine's picture moved back to the start between them; `ratio`
// is the median of the rounds' ratios with its lowest and highest, or the label says that
// ffmpeg's work was too small to tell from its start-up. Targets lie 0.5 s, 5.5 s and 9.5 s
// after the key frame at 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AVFileMgr.h"
#include "BenchRounds.h"
#include "ClipEncoder.h"
#include "Mp4Writer.h"
#include "MulPlay.h"
#include "RunProgram.h"

namespace {

constexpr int kFps = 25;
constexpr int kSeconds = 12;

const std::string& ClipPath() {
    static const std::string path = [] {
        ClipEncoder::QuietCodecLogs();
        const std::string folder =
            (std::filesystem::temp_directory_path() / "korvane-seek-bench").string();
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/CH01_20240502_140830.mp4";
        if (std::filesystem::exists(file))
            return file;
        mp4rec::Mp4RecordingPlan plan;
        plan.video.width = 1920;
        plan.video.height = 1080;
        plan.video.fps = kFps;
        plan.video.frameCount = kSeconds * kFps;
        plan.video.gop = 10 * kFps;
        plan.video.crf = 23;
        plan.video.usualSettings = true;
        plan.withAudio = false;
        std::string error;
        if (!mp4rec::WriteMp4Recording(file, plan, nullptr, &error)) {
            std::fprintf(stderr, "cannot write the clip: %s\n", error.c_str());
            return std::string();
        }
        return file;
    }();
    return path;
}

// Wall-clock seconds of ffmpeg's accurate seek to `targetMs` and the picture there decoded;
// negative when ffmpeg fails.
double FfmpegSeekSeconds(const std::string& file, int targetMs) {
    const auto begin = std::chrono::steady_clock::now();
    testsupport::ProgramResult r;
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", targetMs / 1000.0);
    if (!testsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-ss", at,
                                  "-i", file, "-frames:v", "1", "-f", "null", "-"},
                                 &r) ||
        r.exitCode != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_SeekToTarget(benchmark::State& state) {
    const int targetMs = static_cast<int>(state.range(0));
    const std::string& file = ClipPath();
    if (file.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(KORVANE_BIN_DIR);
        return CAVFileMgr::GetInstance()->Find("libsorvat_mp4.so") != nullptr;
    }();
    if (!loaded) {
        state.SkipWithError("the MP4 plug-in is not built");
        return;
    }
    CMulPlay player;
    char paths[1][AV_PATH_SIZE] = {};
    std::snprintf(paths[0], AV_PATH_SIZE, "%s", file.c_str());
    const int32_t number = 0;
    const uint32_t window = 0;
    if (player.Open("libsorvat_mp4.so", paths, &number, &window, 1, nullptr, 0, 1) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    player.Play();
    player.Pause(1);
    // One seek of ours: from the first picture to the target, timed until the picture at the
    // target is shown (the seek returns then).
    auto ours = [&] {
        player.SetPlayTime(0);
        const auto begin = std::chrono::steady_clock::now();
        player.SetPlayTime(targetMs);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    };
    std::vector<double> ffmpegWhole, ffmpegStart;
    auto theirs = [&] {
        benchrounds::ProcessWork once;
        once.Add(FfmpegSeekSeconds(file, targetMs), FfmpegSeekSeconds(file, 0));
        ffmpegWhole.push_back(once.whole.front());
        ffmpegStart.push_back(once.start.front());
        return once.Work();
    };
    ours();  // both warm
    theirs();
    ffmpegWhole.clear();
    ffmpegStart.clear();
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(benchrounds::kMinRounds, ours, theirs);
    player.Close();
    state.counters["engine_ms"] = benchrounds::Median(rounds.ours) * 1000;
    state.counters["ffmpeg_ms"] = benchrounds::Median(ffmpegWhole) * 1000;
    state.counters["ffmpeg_start_ms"] = benchrounds::Median(ffmpegStart) * 1000;
    if (!benchrounds::Report(state, "ratio", rounds.ratios))
        state.SetLabel("ffmpeg's seek work is too small to tell from its start-up");
}

}  // namespace

BENCHMARK(BM_SeekToTarget)
    ->Arg(500)
    ->Arg(5500)
    ->Arg(9500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
