// Conversion throughput against FFmpeg's command-line tool on the same recordings, reported
// side by side and as a ratio (ours / ffmpeg, wall-clock seconds; below 1 is faster), with
// the output sizes:
//   - copy: one D1 H.264 channel of two minutes with PCM sound into an AVI file (long enough
//     that ffmpeg's start-up does not decide the ratio), against
//     `ffmpeg -i SRC -c copy OUT.avi`;
//   - re-encode: four D1 channels tiled into one picture and encoded to MPEG-4 at
//     quantiser 3, against `ffmpeg` with `xstack` and its MPEG-4 encoder at `-qscale:v 3`,
//     each with its own threads (Xvid's, up to the cores there are; ffmpeg's defaults).
// FFmpeg's own start-up is measured on a run of one frame and taken off.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AVConvert.h"
#include "AVFileMgr.h"
#include "AspenWriter.h"
#include "ClipEncoder.h"
#include "PathUtil.h"

extern char** environ;

namespace {

constexpr const char* kAspenKey = "libsorvat_aspen.so";
constexpr int kRuns = 3;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long FileBytes(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Wall-clock seconds of one ffmpeg run; negative when it fails.
double FfmpegSeconds(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "quiet", "-y"});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const double t0 = Now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Now() - t0;
}

// The best of kRuns runs of `args` less the best of kRuns runs that stop after one frame.
double FfmpegWorkSeconds(const std::vector<std::string>& inputs,
                         const std::vector<std::string>& outputs) {
    double whole = 1e9, start = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<std::string> all = inputs;
        all.insert(all.end(), outputs.begin(), outputs.end());
        std::vector<std::string> one = inputs;
        one.insert(one.end(), {"-frames:v", "1"});
        one.insert(one.end(), outputs.begin(), outputs.end());
        const double s = FfmpegSeconds(one);
        const double w = FfmpegSeconds(all);  // last, so its output is the one measured
        if (w < 0 || s < 0)
            return -1;
        whole = std::min(whole, w);
        start = std::min(start, s);
    }
    return std::max(whole - start, 1e-6);
}

// A scratch folder with the recordings, removed at the end.
class Scratch {
public:
    Scratch() {
        char folder[] = "/tmp/korvane-convert-bench-XXXXXX";
        if (mkdtemp(folder))
            m_folder = folder;
    }
    ~Scratch() {
        for (const std::string& f : m_files)
            unlink(f.c_str());
        if (!m_folder.empty())
            rmdir(m_folder.c_str());
    }
    bool ok() const { return !m_folder.empty(); }
    std::string File(const std::string& name) {
        m_files.push_back(m_folder + "/" + name);
        return m_files.back();
    }

private:
    std::string m_folder;
    std::vector<std::string> m_files;
};

// An AVI-family recording of `seconds` at width x height, tagged `tag`, with PCM sound.
bool WriteSource(const std::string& path, int width, int height, int seconds, int tag,
                 std::string* error) {
    ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.tag = tag;
    spec.Duration(seconds * 1000);
    AspenRecording rec;
    rec.video = ClipEncoder::Get(spec, error);
    if (!rec.video)
        return false;
    rec.audio = AspenAudio::Pcm;
    return AspenWriter::Write(path, rec, nullptr, error);
}

struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    static void OnProgress(int state, int, void* user) {
        auto* self = static_cast<Done*>(user);
        if (state == CONVERT_PROGRESS)
            return;
        std::lock_guard<std::mutex> lock(self->mutex);
        self->ended = true;
        self->changed.notify_all();
    }
};

// Wall-clock seconds of one conversion through the engine; negative on failure.
double ConvertSeconds(const std::vector<std::string>& sources, int reencode, int endMs,
                      const std::string& output) {
    std::vector<char> slots(sources.size() * AV_PATH_SIZE, 0);
    std::vector<int> channels;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::strncpy(&slots[i * AV_PATH_SIZE], sources[i].c_str(), AV_PATH_SIZE - 1);
        channels.push_back(static_cast<int>(i));
    }
    const double t0 = Now();
    CAVConvert conv;
    if (conv.Open(kAspenKey, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(slots.data()),
                  channels.data(), static_cast<int>(sources.size()), reencode, 0, nullptr, 0,
                  nullptr, nullptr) != 0)
        return -1;
    Done done;
    conv.SetCallBack(&done, &Done::OnProgress);
    if (conv.Start(0, endMs, output.c_str()) != 0)
        return -1;
    {
        std::unique_lock<std::mutex> lock(done.mutex);
        done.changed.wait(lock, [&] { return done.ended; });
    }
    const int stopped = conv.Stop();
    conv.Close();
    return stopped == 0 ? Now() - t0 : -1;
}

bool LoadPlugins() {
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(PathJoin(GetExeFolder(), "../bin/"));
        // Unloaded before the plug-ins' own statics go at the end of the process.
        std::atexit([] { CAVFileMgr::ReleaseInstance(); });
        return CAVFileMgr::GetInstance()->Find(kAspenKey) != nullptr;
    }();
    return loaded;
}

void Report(benchmark::State& state, double ours, double theirs, long long ourBytes,
            long long theirBytes) {
    state.counters["ours_s"] = ours;
    state.counters["ours_bytes"] = static_cast<double>(ourBytes);
    if (theirs > 0) {
        state.counters["ffmpeg_s"] = theirs;
        state.counters["ffmpeg_bytes"] = static_cast<double>(theirBytes);
        state.counters["ratio"] = ours / theirs;
    } else {
        state.counters["ffmpeg_s"] = -1;  // ffmpeg missing or failed
    }
}

void BM_CopyConvert(benchmark::State& state) {
    ClipEncoder::QuietCodecLogs();
    Scratch scratch;
    std::string error;
    const std::string src = scratch.File("ch01.avi");
    if (!scratch.ok() || !LoadPlugins() || !WriteSource(src, 720, 576, 120, 1, &error)) {
        state.SkipWithError(error.empty() ? "no plug-in or scratch folder" : error.c_str());
        return;
    }
    const std::string ours = scratch.File("ours.avi");
    const std::string theirs = scratch.File("ffmpeg.avi");
    double best = 1e9;
    for (auto _ : state) {
        const double s = ConvertSeconds({src}, 0, 120000, ours);
        if (s < 0) {
            state.SkipWithError("conversion failed");
            return;
        }
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    const double ffmpeg =
        FfmpegWorkSeconds({"-i", src}, {"-map", "0:v", "-map", "0:a", "-c", "copy", theirs});
    state.SetItemsProcessed(state.iterations() * 3000);
    Report(state, best, ffmpeg, FileBytes(ours), FileBytes(theirs));
}

void BM_ReencodeFourChannels(benchmark::State& state) {
    ClipEncoder::QuietCodecLogs();
    Scratch scratch;
    std::string error;
    std::vector<std::string> sources;
    for (int i = 0; i < 4 && error.empty(); ++i) {
        sources.push_back(scratch.File("ch0" + std::to_string(i) + ".avi"));
        if (!WriteSource(sources.back(), 720, 576, 10, i, &error) && error.empty())
            error = "cannot write a source";
    }
    if (!scratch.ok() || !LoadPlugins() || !error.empty()) {
        state.SkipWithError(error.empty() ? "no plug-in or scratch folder" : error.c_str());
        return;
    }
    const std::string ours = scratch.File("ours.mp4");
    const std::string theirs = scratch.File("ffmpeg.avi");
    double best = 1e9;
    for (auto _ : state) {
        const double s = ConvertSeconds(sources, 1, 10000, ours);
        if (s < 0) {
            state.SkipWithError("conversion failed");
            return;
        }
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    std::vector<std::string> inputs;
    for (const std::string& s : sources)
        inputs.insert(inputs.end(), {"-i", s});
    const double ffmpeg = FfmpegWorkSeconds(
        inputs,
        {"-filter_complex", "[0:v][1:v][2:v][3:v]xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0[v]",
         "-map", "[v]", "-map", "0:a", "-c:v", "mpeg4", "-vtag", "xvid", "-qscale:v", "3", "-bf",
         "0", "-c:a", "pcm_s16le", theirs});
    state.SetItemsProcessed(state.iterations() * 250);
    Report(state, best, ffmpeg, FileBytes(ours), FileBytes(theirs));
}

BENCHMARK(BM_CopyConvert)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReencodeFourChannels)
    ->UseManualTime()
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
