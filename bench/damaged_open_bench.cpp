// Opening small fragmented MP4 movies through the MP4 reader: the writer's own movie, and the
// same movie with every fragment run made to claim 1, 10 or 40 million samples without
// entries (as fuzzing leaves them). Each iteration opens the file, reads its frames and
// closes it; `samples` is the number of samples the index holds, `peak_kib` the process's
// peak resident size. The open of a damaged movie costs what the whole one costs, and its
// index holds no more samples than the file has bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FileMp4.h"
#include "FileUtil.h"
#include "Mp4Damage.h"
#include "Mp4Index.h"
#include "Mp4Writer.h"
#include "PeakResident.h"
#include "ReadOnlyFile.h"

namespace {

// The movie whose runs claim `claimed` samples each (0: as written); empty on failure.
std::string MoviePath(uint32_t claimed) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / "korvane-damaged-open-bench").string();
    std::filesystem::create_directories(folder);
    const std::string whole = folder + "/whole.mp4";
    if (!std::filesystem::exists(whole)) {
        mp4rec::Mp4RecordingPlan plan;
        plan.video.fps = 25;
        plan.video.frameCount = 12;
        plan.video.gop = 4;
        plan.video.crf = 51;
        plan.audio.durationMs = 480;
        plan.fragmented = true;
        std::string error;
        if (!mp4rec::WriteMp4Recording(whole, plan, nullptr, &error)) {
            std::fprintf(stderr, "cannot write the movie: %s\n", error.c_str());
            return std::string();
        }
    }
    if (claimed == 0)
        return whole;
    const std::string damaged = folder + "/claims-" + std::to_string(claimed) + ".mp4";
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(whole, &bytes) || mp4rec::InflateFragmentRuns(&bytes, claimed) == 0 ||
        !WriteWholeFile(damaged, bytes.data(), bytes.size()))
        return std::string();
    return damaged;
}

void BM_OpenFragmentedMovie(benchmark::State& state) {
    const std::string path = MoviePath(static_cast<uint32_t>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("no movie");
        return;
    }
    size_t samples = 0;
    for (auto _ : state) {
        CFileMp4 file;
        if (file.Open(path.c_str(), 0, nullptr, 0, 0) == 0) {
            AVFrameRecord frame{}, request{};
            for (int i = 0; i < 3000 && file.ReadFrame(&frame, &request) == 0; ++i)
                benchmark::DoNotOptimize(frame.length);
            file.Close();
        }
        ReadOnlyFile source;
        Mp4Index index;
        std::string error;
        if (source.Open(path) && index.Load(source, &error))
            samples = index.Video().samples.size() + index.Audio().samples.size();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["peak_kib"] = static_cast<double>(testsupport::PeakResidentKiB());
}
BENCHMARK(BM_OpenFragmentedMovie)
    ->Arg(0)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(40000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
