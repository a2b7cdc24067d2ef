// Conversion throughput against FFmpeg's command-line tool on the same recordings, reported
// side by side and as a ratio (ours / ffmpeg, wall-clock seconds; below 1 is faster), with
// the output sizes:
//   - copy: one D1 H.264 channel of two minutes with PCM sound into an AVI file (long enough
//     that the conversion's work outweighs its start-up where it can), against
//     `ffmpeg -i SRC -c copy OUT.avi`;
//   - re-encode: four D1 channels tiled into one picture and encoded to MPEG-4 at
//     quantiser 3, against `ffmpeg` with `xstack` and its own MPEG-4 encoder at `-qscale:v 3`
//     (its default threads), and against the same with the Xvid library (`libxvid`) at our
//     encoder's settings (XvidEncore.cpp): fixed quantiser 3, no B-frames, a key frame at
//     least every 250 pictures, motion search quality 4 (advanced diamond and half-pixel
//     refinement on 16x16 and 8x8 blocks), four motion vectors, chroma in the motion search,
//     one thread.
// A side that does our work (the copy, Xvid at our settings) must write a file within
// kSizeTolerance of ours in size: each side's size against ours is printed (`_size_ratio`)
// and the label says when a file is off, since its time then measures other work.
// Each side's start-up, a run of as many frames as our shortest range writes, is taken off
// (ratio) where the work left is clearly more than the start-up, else the label says the
// work was too small to tell. The whole runs are shown but not compared: ours runs in this
// process, ffmpeg's include its process's start. The sides run in
// alternated rounds (BenchRounds.h) and each ratio is the median of the rounds' ratios with
// its lowest and highest. Every side's frames are counted by ffprobe.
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
#include "BenchRounds.h"
#include "ClipEncoder.h"
#include "PathUtil.h"
#include "XvidEncore.h"

extern char** environ;

namespace {

constexpr const char* kAspenKey = "libsorvat_aspen.so";
constexpr int kRuns = benchrounds::kMinRounds;
// How far a file of the same work may differ from ours in size (a share of ours).
constexpr double kSizeTolerance = 0.05;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long FileBytes(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Runs `args` (args[0] is the program) and waits; with `out`, its standard output is read
// into it. False when it cannot run or does not end with 0.
bool RunTool(std::vector<std::string> args, std::string* out = nullptr) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (out && pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    pid_t pid = 0;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n = 0;
        while (spawned && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            out->append(buffer, static_cast<size_t>(n));
        close(pipeFds[0]);
    }
    int status = 0;
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Wall-clock seconds of one ffmpeg run; negative when it fails.
double FfmpegSeconds(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "quiet", "-y"});
    const double t0 = Now();
    return RunTool(std::move(args)) ? Now() - t0 : -1;
}

// The video pictures of `path` as ffprobe decodes and counts them, and their frame rate;
// -1 when ffprobe cannot tell.
struct VideoCount {
    double frames = -1;
    double rate = -1;
};
VideoCount CountVideo(const std::string& path) {
    std::string out;
    VideoCount count;
    if (!RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                  "-show_entries", "stream=nb_read_frames,r_frame_rate", "-of", "csv=p=0", path},
                 &out))
        return count;
    // "25/1,250"
    int num = 0, den = 0, frames = 0;
    if (std::sscanf(out.c_str(), "%d/%d,%d", &num, &den, &frames) == 3 && den > 0) {
        count.frames = frames;
        count.rate = static_cast<double>(num) / den;
    }
    return count;
}

// One side's wall-clock seconds per round: the whole run and the start-up run, which stops
// after the frames our own shortest range writes (opening and probing the sources, the first
// pictures, closing).
struct Seconds {
    std::vector<double> whole, start;
    bool failed = false;
    void Add(double wholeRun, double startRun) {
        failed = failed || wholeRun < 0 || startRun < 0;
        whole.push_back(wholeRun);
        start.push_back(startRun);
    }
    // The work of round k, its start-up taken off; 0 when it is not clearly more than the
    // start-up (at least a fifth of the whole run).
    double Work(size_t k) const {
        const double work = whole[k] - start[k];
        return work >= 0.2 * whole[k] ? work : 0;
    }
    double MedianWork() const {
        std::vector<double> works;
        for (size_t k = 0; k < whole.size(); ++k)
            if (Work(k) > 0)
                works.push_back(Work(k));
        return works.size() == whole.size() ? benchrounds::Median(works) : 0;
    }
};

// An ffmpeg command compared with ours: the counters' prefix, then its output options (the
// output file last), and whether it does our work (its file is then held to ours in size).
struct FfmpegSide {
    std::string name;
    std::vector<std::string> outputs;
    bool sameWork = false;
};

// One start-up run of `side` (stopping after `startFrames` frames) and one whole run.
void RunFfmpeg(const std::vector<std::string>& inputs, const FfmpegSide& side, int startFrames,
               Seconds* seconds) {
    std::vector<std::string> all = inputs;
    all.insert(all.end(), side.outputs.begin(), side.outputs.end());
    std::vector<std::string> start = inputs;
    start.insert(start.end(), {"-frames:v", std::to_string(startFrames)});
    start.insert(start.end(), side.outputs.begin(), side.outputs.end());
    const double s = FfmpegSeconds(start);
    const double w = FfmpegSeconds(all);  // last, so its output is the one measured
    seconds->Add(w, s);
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

// One side's times, size and the frames it wrote (counted by decoding them, so a ratio is
// seen to compare the same work), as counters named `prefix`_...
void ReportSide(benchmark::State& state, const std::string& prefix, const Seconds& seconds,
                const std::string& file) {
    if (seconds.failed) {
        state.counters[prefix + "_s"] = -1;  // missing or failed
        return;
    }
    const VideoCount count = CountVideo(file);
    if (seconds.MedianWork() > 0)
        state.counters[prefix + "_s"] = seconds.MedianWork();
    state.counters[prefix + "_whole_s"] = benchrounds::Median(seconds.whole);
    state.counters[prefix + "_start_s"] = benchrounds::Median(seconds.start);
    state.counters[prefix + "_bytes"] = static_cast<double>(FileBytes(file));
    state.counters[prefix + "_frames"] = count.frames;
    state.counters[prefix + "_fps"] = count.rate;
}

// The counter `name`_size_ratio (its file's size / ours) and, for a side that does our work,
// the label's word on it: within kSizeTolerance, or off and so not the same work.
std::string SizeCheck(benchmark::State& state, const FfmpegSide& side, double ourBytes) {
    const double theirBytes = static_cast<double>(FileBytes(side.outputs.back()));
    if (ourBytes <= 0 || theirBytes <= 0)
        return side.sameWork ? side.name + ": a file is missing, its size not compared; " : "";
    const double ratio = theirBytes / ourBytes;
    state.counters[side.name + "_size_ratio"] = ratio;
    if (!side.sameWork)
        return "";
    char text[160];
    if (ratio < 1 - kSizeTolerance || ratio > 1 + kSizeTolerance)
        std::snprintf(text, sizeof text,
                      "%s: file %.2fx ours in size, NOT within %.0f %%: not the same work; ",
                      side.name.c_str(), ratio, kSizeTolerance * 100);
    else
        std::snprintf(text, sizeof text, "%s: file %.3fx ours in size, within %.0f %%; ",
                      side.name.c_str(), ratio, kSizeTolerance * 100);
    return text;
}

// Runs ours and each ffmpeg side kRuns times, ffmpeg first in every other round, so a change
// of the machine's load meets all of them; the iteration time is our whole run. The ratios
// compare the work, each side's start-up taken off (ratio against the first side,
// ratio_<name> against the others), where every round's work is clearly more than its
// start-up. Each is the median of the rounds' ratios, with _min and _max.
void Compare(benchmark::State& state, const std::vector<std::string>& sources, int reencode,
             int endMs, const std::vector<FfmpegSide>& sides) {
    const std::string ours = sides.front().outputs.back() + ".ours.avi";
    const std::string oursStart = sides.front().outputs.back() + ".ours-start.avi";
    std::vector<std::string> inputs;
    for (const std::string& s : sources)
        inputs.insert(inputs.end(), {"-i", s});
    Seconds ourSeconds;
    std::vector<Seconds> theirSeconds(sides.size());
    int startFrames = 0;
    int round = 0;
    for (auto _ : state) {
        if (startFrames == 0) {
            // Our shortest range (a range ends half a second after its end time) sets the
            // frames every side's start-up run writes.
            if (ConvertSeconds(sources, reencode, 0, oursStart) < 0) {
                state.SkipWithError("conversion failed");
                return;
            }
            startFrames = std::max(1, static_cast<int>(CountVideo(oursStart).frames));
        }
        auto runTheirs = [&] {
            for (size_t i = 0; i < sides.size(); ++i)
                RunFfmpeg(inputs, sides[i], startFrames, &theirSeconds[i]);
        };
        if (round % 2)
            runTheirs();
        const double s = ConvertSeconds(sources, reencode, 0, oursStart);
        const double w = ConvertSeconds(sources, reencode, endMs, ours);
        if (s < 0 || w < 0) {
            state.SkipWithError("conversion failed");
            return;
        }
        ourSeconds.Add(w, s);
        state.SetIterationTime(w);
        if (round % 2 == 0)
            runTheirs();
        ++round;
    }
    ReportSide(state, "ours", ourSeconds, ours);
    state.counters["start_frames"] = startFrames;
    std::string label;
    const double ourBytes = static_cast<double>(FileBytes(ours));
    for (size_t i = 0; i < sides.size(); ++i) {
        ReportSide(state, sides[i].name, theirSeconds[i], sides[i].outputs.back());
        if (theirSeconds[i].failed)
            continue;
        label += SizeCheck(state, sides[i], ourBytes);
        const std::string name = i == 0 ? "ratio" : "ratio_" + sides[i].name;
        std::vector<double> work;
        for (size_t k = 0; k < ourSeconds.whole.size(); ++k) {
            if (ourSeconds.Work(k) > 0 && theirSeconds[i].Work(k) > 0)
                work.push_back(ourSeconds.Work(k) / theirSeconds[i].Work(k));
        }
        if (work.size() == ourSeconds.whole.size())
            benchrounds::Report(state, name, work);
        else
            label += name + ": the work is too small to tell from the start-up; ";
    }
    if (!label.empty())
        state.SetLabel(label);
    unlink(ours.c_str());
    unlink(oursStart.c_str());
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
    Compare(state, {src}, 0, 120000,
            {{"ffmpeg",
              {"-map", "0:v", "-map", "0:a", "-c", "copy", scratch.File("ffmpeg.avi")},
              true}});
    state.SetItemsProcessed(state.iterations() * 3000);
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
    // Every side writes 250 frames at 25 a second (counted in the report). ffmpeg_xvid drives
    // the same Xvid library at our settings: ffmpeg's motion quality 4 sets the same search
    // flags as ours, `-flags +mv4` four motion vectors, `-cmp chroma` the chroma search in
    // P- and B-pictures, `-g 250` the key-frame distance and `-threads 1` one thread.
    const std::string quantiser = std::to_string(CXvidEncore::kQuantiser);
    const std::string keyDistance = std::to_string(CXvidEncore::kMaxKeyInterval);
    const std::vector<std::string> tiles = {
        "-filter_complex",
        "[0:v][1:v][2:v][3:v]xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0[v]",
        "-map",
        "[v]",
        "-map",
        "0:a",
        "-qscale:v",
        quantiser,
        "-bf",
        "0",
        "-vtag",
        "xvid",
        "-c:a",
        "pcm_s16le"};
    auto side = [&](const std::string& name, std::vector<std::string> encoder, bool sameWork) {
        FfmpegSide result{name, tiles, sameWork};
        result.outputs.insert(result.outputs.end(), encoder.begin(), encoder.end());
        result.outputs.push_back(scratch.File(name + ".avi"));
        return result;
    };
    Compare(state, sources, 1, 10000,
            {side("ffmpeg", {"-c:v", "mpeg4"}, false),
             side("ffmpeg_xvid",
                  {"-c:v", "libxvid", "-g", keyDistance, "-me_quality", "4", "-flags", "+mv4",
                   "-cmp", "chroma", "-threads", "1"},
                  true)});
    state.SetItemsProcessed(state.iterations() * 250);
}

BENCHMARK(BM_CopyConvert)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReencodeFourChannels)
    ->UseManualTime()
    ->Iterations(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
