// The player's cost and reach, for 1, 4, 9 and 10 channels of D1, 720p and 1080p H.264:
//
// - PlayFastest: CPU time (user and system, the whole process) per presented picture while
//   playing at the fastest rate with every frame decoded, against ffmpeg's own decoder on
//   one thread (`ffmpeg -threads 1 -f h264 -i clip -f null -`, the clip ten times over, its
//   start-up, a one-picture run, taken off) on the same stream, in alternated rounds
//   (BenchRounds.h): `ratio` is the median of the rounds; `shown`, `due` and `dropped` count
//   the pictures, printed with the figures whatever was dropped;
// - RealTimeChannels: how many channels play at normal speed without leaving pictures out;
// - SeekLatency: from a seek to the first picture shown on every channel.
//
// - PlayRealistic: four channels of realistic 720p (moving detail at x264's usual settings,
//   B-frames, key frames 10 s apart) played at normal speed, with no window or drawn into
//   640x360 (or 176x144) windows: the total CPU of the process (and, when drawn, of the X
//   server) against four plain libavcodec decodes of the same stream in the same run (side by
//   side on four threads, as the channels play; each decoder opened once and warmed before
//   anything is timed, flushed between passes), as a ratio. Plays and rounds of plain decodes
//   alternate (BenchRounds.h); `ratio` is the median of the rounds' ratios with `ratio_min`
//   and `ratio_max`; the seconds are per play; `shown`, `due` and `dropped` count the pictures
//   of the plays, `libavcodec_shown`, `_due` and `_dropped` those of the plain decodes, printed
//   with the figures whatever was dropped. Without windows, plain decodes that send
//   each frame at its turn, sleeping in between as the channels do, are measured too
//   (`libavcodec_paced_s`, `ratio_paced`): a decoder woken for every picture costs more than
//   one that runs without a break, and that difference is not the player's. The displayer is
//   the one the display library chooses at start-up (KORVANE_SOFTWARE_DISPLAY: see README).
// - PlayDisplayers: the same four channels drawn into 640x360 windows through OpenGL against
//   the software displayer (below);
// - PacedDecode: those paced plain decodes with 1 to 32 frames sent per wake (the same pace on
//   average) against the same decodes run flat out: how much of the cost of decoding on a
//   timetable a channel wins back by decoding several pictures at a time.
//
// Pictures go to real X windows when a display is reachable (DISPLAY), else they are decoded
// and drawn into no window.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AVFileMgr.h"
#include "AspenWriter.h"
#include "BenchPlainDecoder.h"
#include "BenchPlay.h"
#include "BenchRounds.h"
#include "BenchXServer.h"
#include "ClipEncoder.h"
#include "FileUtil.h"
#include "MulPlay.h"
#include "PathUtil.h"
#include "PlayFixture.h"
#include "RunProgram.h"

namespace {

constexpr int kSeconds = 4;
constexpr int kFps = 25;
constexpr int kFrames = kSeconds * kFps;
constexpr int kMaxChannels = 10;

struct Resolution {
    int width, height;
};

using benchplay::CpuSeconds;

// Ten channel files of one clip and the clip as a raw stream, made once per size.
struct Recordings {
    std::string folder;
    std::vector<std::string> files;
    std::string raw;
};

std::mutex g_madeLock;
std::map<int, std::unique_ptr<Recordings>> g_made;

const Recordings* RecordingsOf(const Resolution& size, std::string* error) {
    std::lock_guard<std::mutex> guard(g_madeLock);
    auto& slot = g_made[size.width];
    if (slot)
        return slot.get();
    auto r = std::make_unique<Recordings>();
    r->folder = "/tmp/korvane-play-bench-" + std::to_string(size.width) + "/";
    if (!CreateFolderPath(r->folder)) {
        *error = "cannot make " + r->folder;
        return nullptr;
    }
    RecordingSpec spec{kSeconds, kFps};
    spec.gps = false;
    spec.width = size.width;
    spec.height = size.height;
    for (int c = 0; c < kMaxChannels; ++c) {
        const std::string name = "CH" + std::to_string(c) + ".avi";
        if (WriteRecording(r->folder, name, spec, error).empty())
            return nullptr;
        r->files.push_back(r->folder + name);
    }
    ClipSpec clip;
    clip.width = size.width;
    clip.height = size.height;
    clip.fps = kFps;
    clip.frameCount = kFrames;
    auto units = ClipEncoder::Get(clip, error);
    if (!units)
        return nullptr;
    // The clip ten times over, so that ffmpeg's decoding outweighs its start-up.
    std::vector<uint8_t> raw;
    for (int pass = 0; pass < 10; ++pass) {
        for (const AccessUnit& unit : units->units)
            raw.insert(raw.end(), unit.data.begin(), unit.data.end());
    }
    r->raw = r->folder + "clip.h264";
    if (!WriteWholeFile(r->raw, raw.data(), raw.size())) {
        *error = "cannot write " + r->raw;
        return nullptr;
    }
    slot = std::move(r);
    return slot.get();
}

// ffmpeg's CPU seconds per picture on the raw stream (the clip ten times over) in one round:
// a whole run less a start-up run (one picture) on the same input; 0 when the work cannot be
// told from the start-up, negative when ffmpeg is missing or fails.
double FfmpegSecondsPerPicture(const std::string& raw) {
    auto run = [&](bool onePicture) {
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-threads",
                                         "1",      "-f",       "h264",      "-i",    raw};
        if (onePicture) {
            argv.push_back("-frames:v");
            argv.push_back("1");
        }
        for (const char* a : {"-f", "null", "-"})
            argv.push_back(a);
        const double before = CpuSeconds(RUSAGE_CHILDREN);
        testsupport::ProgramResult result;
        if (!testsupport::RunProgram(argv, &result) || result.exitCode != 0)
            return -1.0;
        return CpuSeconds(RUSAGE_CHILDREN) - before;
    };
    benchrounds::ProcessWork once;
    once.Add(run(false), run(true));
    if (once.whole.front() < 0 || once.start.front() < 0)
        return -1;
    return once.Work() / (10 * kFrames - 1);
}

// A player on the first `channels` files, counting what it shows.
class Session {
public:
    Session(const Recordings& recordings, int channels) : m_windows(channels) {
        std::vector<std::array<char, AV_PATH_SIZE>> paths(channels);
        std::vector<int32_t> numbers;
        for (int c = 0; c < channels; ++c) {
            paths[c].fill(0);
            std::snprintf(paths[c].data(), AV_PATH_SIZE, "%s", recordings.files[c].c_str());
            numbers.push_back(c);
        }
        std::vector<uint32_t> ids(channels, 0);
        if (m_windows.Ok())
            ids = m_windows.Ids();
        m_open = m_player.Open("libsorvat_aspen.so",
                               reinterpret_cast<const char(*)[AV_PATH_SIZE]>(paths.data()),
                               numbers.data(), ids.data(), channels, nullptr, 0, 1) == 0;
        m_player.SetDecCallBack(this, &Session::OnPicture);
        m_player.SetEndCallBack(this, &Session::OnEnd);
    }

    bool Ok() const { return m_open; }
    CMulPlay& Player() { return m_player; }
    int64_t Pictures() const { return m_pictures.load(); }
    bool Ended() const { return m_ended.load(); }

private:
    static void OnPicture(int32_t, uint8_t*, int32_t, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                          uint32_t, uint32_t, int32_t, void* user) {
        static_cast<Session*>(user)->m_pictures.fetch_add(1);
    }
    static void OnEnd(int32_t, void* user) { static_cast<Session*>(user)->m_ended.store(true); }

    TestWindows m_windows;
    CMulPlay m_player;
    bool m_open = false;
    std::atomic<int64_t> m_pictures{0};
    std::atomic<bool> m_ended{false};
};

// The plug-ins loaded and the display library started, once per process; true when the
// AVI-family plug-in is there.
bool Loaded() {
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(GetExeParentFolder() + "bin/");
        _AVSHOW_Initialize();
        return CAVFileMgr::GetInstance()->Find("libsorvat_aspen.so") != nullptr;
    }();
    return loaded;
}

bool Prepare(benchmark::State& state, const Resolution& size, const Recordings** recordings) {
    if (!Loaded()) {
        state.SkipWithError("the AVI-family plug-in is not built beside the benchmark");
        return false;
    }
    std::string error;
    *recordings = RecordingsOf(size, &error);
    if (!*recordings) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void BM_PlayFastest(benchmark::State& state, Resolution size) {
    const int channels = static_cast<int>(state.range(0));
    const Recordings* recordings = nullptr;
    if (!Prepare(state, size, &recordings))
        return;
    double cpu = 0;
    int64_t pictures = 0, due = 0;
    std::string error;
    // One play to its end: CPU seconds per picture shown.
    auto ours = [&] {
        Session session(*recordings, channels);
        if (!session.Ok()) {
            error = "open failed";
            return -1.0;
        }
        session.Player().SetMinPlayRate(6);  // rate 6 decodes every frame
        const double before = CpuSeconds(RUSAGE_SELF);
        session.Player().Play();
        session.Player().SetPlayRate(6);
        while (!session.Ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double spent = CpuSeconds(RUSAGE_SELF) - before;
        session.Player().Close();
        cpu += spent;
        pictures += session.Pictures();
        due += int64_t{channels} * kFrames;
        return session.Pictures() ? spent / static_cast<double>(session.Pictures()) : -1.0;
    };
    auto theirs = [&] { return FfmpegSecondsPerPicture(recordings->raw); };
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(benchrounds::kMinRounds, ours, theirs);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetItemsProcessed(pictures);
    benchplay::ReportPictures(state, "", pictures, due);
    if (pictures > 0)
        state.counters["ours_us"] = cpu / static_cast<double>(pictures) * 1e6;
    std::vector<double> theirs_us;
    for (double t : rounds.theirs)
        if (t > 0)
            theirs_us.push_back(t * 1e6);
    if (!theirs_us.empty())
        state.counters["ffmpeg_us"] = benchrounds::Median(theirs_us);
    if (!benchrounds::Report(state, "ratio", rounds.ratios))
        state.SetLabel("ffmpeg missing, failed, or its work too small to tell from its start-up");
}

// Plays n channels for two seconds at normal speed; true when no channel left a picture out.
bool PlaysInRealTime(const Recordings& recordings, int channels) {
    Session session(recordings, channels);
    if (!session.Ok())
        return false;
    session.Player().Play();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int64_t due = channels * (session.Player().GetPlayTime() / (1000 / kFps));
    const int64_t shown = session.Pictures();
    session.Player().Close();
    return shown >= due;
}

void BM_RealTimeChannels(benchmark::State& state, Resolution size) {
    const Recordings* recordings = nullptr;
    if (!Prepare(state, size, &recordings))
        return;
    int realTime = 0;
    for (auto _ : state) {
        realTime = 0;
        for (int n = 1; n <= kMaxChannels && PlaysInRealTime(*recordings, n); ++n)
            realTime = n;
    }
    state.counters["channels"] = realTime;
}

void BM_SeekLatency(benchmark::State& state, Resolution size) {
    const int channels = static_cast<int>(state.range(0));
    const Recordings* recordings = nullptr;
    if (!Prepare(state, size, &recordings))
        return;
    Session session(*recordings, channels);
    if (!session.Ok()) {
        state.SkipWithError("open failed");
        return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> target(0, kSeconds * 1000 - 100);
    for (auto _ : state) {
        const int64_t before = session.Pictures();
        // The seek shows the key frame at or before the target on every channel before it
        // returns.
        session.Player().SetPlayTime(target(random));
        if (session.Pictures() - before < channels) {
            state.SkipWithError("a channel showed no picture");
            break;
        }
    }
}

// Normal speed, and the time between two pictures of a channel at that speed.
constexpr int kRealisticRate = 0;
constexpr std::chrono::microseconds kRealisticPace{1000000 / kFps};

// The realistic 720p clip, once per process, and its file in the AVI family.
struct RealisticRecording {
    std::string folder;
    std::string file;
    std::shared_ptr<const VideoClip> clip;
};

const RealisticRecording* Realistic(std::string* error) {
    static std::unique_ptr<RealisticRecording> made;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (made)
        return made.get();
    auto r = std::make_unique<RealisticRecording>();
    ClipSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.fps = kFps;
    spec.frameCount = 10 * kFps;
    spec.gop = 10 * kFps;
    spec.crf = 23;
    spec.usualSettings = true;
    r->clip = ClipEncoder::Get(spec, error);
    if (!r->clip)
        return nullptr;
    r->folder = "/tmp/korvane-play-bench-realistic/";
    if (!CreateFolderPath(r->folder)) {
        *error = "cannot make " + r->folder;
        return nullptr;
    }
    AspenRecording rec;
    rec.video = r->clip;
    rec.audio = AspenAudio::None;
    r->file = r->folder + "CH0.avi";
    if (!AspenWriter::Write(r->file, rec, nullptr, error))
        return nullptr;
    made = std::move(r);
    return made.get();
}

// The realistic recording with the plug-ins loaded; null, the benchmark skipped, when
// either cannot be had (`error` then says why the recording could not be made).
const RealisticRecording* PrepareRealistic(benchmark::State& state, std::string* error) {
    if (!Loaded()) {
        state.SkipWithError("the AVI-family plug-in is not built");
        return nullptr;
    }
    const RealisticRecording* rec = Realistic(error);
    if (!rec)
        state.SkipWithError(error->c_str());
    return rec;
}

// Plain decoders, one per channel, opened once and warmed; each pass runs them side by side
// on threads of their own, as the player's channels run, and gives their thread CPU seconds
// added up, and adds the pictures they decoded to `*decoded` when given.
class PlainDecoders {
public:
    PlainDecoders(const VideoClip& clip, int channels) : m_clip(clip) {
        for (int c = 0; c < channels; ++c)
            m_decoders.push_back(std::make_unique<benchdecode::PlainDecoder>(VideoCodec::H264));
        Pass();
    }
    bool Ok() const {
        for (const auto& d : m_decoders)
            if (!d->Ok())
                return false;
        return true;
    }
    double Pass(std::chrono::microseconds pace = {}, int perWake = 1, uint64_t* decoded = nullptr) {
        const size_t n = m_decoders.size();
        std::vector<double> seconds(n, 0);
        std::vector<int64_t> pictures(n, 0);
        std::vector<std::thread> threads;
        for (size_t c = 0; c < n; ++c)
            threads.emplace_back([&, c] {
                pthread_setname_np(pthread_self(), ("plain " + std::to_string(c)).c_str());
                seconds[c] = m_decoders[c]->Pass(m_clip, &pictures[c], pace, perWake);
            });
        for (std::thread& t : threads)
            t.join();
        double total = 0;
        for (size_t c = 0; c < n; ++c) {
            total += seconds[c];
            if (decoded)
                *decoded += static_cast<uint64_t>(std::max<int64_t>(pictures[c], 0));
        }
        return total;
    }

private:
    const VideoClip& m_clip;
    std::vector<std::unique_ptr<benchdecode::PlainDecoder>> m_decoders;
};

using benchplay::EndWait;

// One play of the four channels to their end: the process's and the X server's CPU seconds
// and the pictures shown; false when the player cannot open the file or windows.
struct PlayCost {
    double cpu = 0;
    double server = 0;
    uint64_t shown = 0;
    uint64_t skipped = 0;
};

bool PlayOnce(const RealisticRecording& rec, int channels, int windowWidth, int windowHeight,
              PlayCost* cost, std::string* error) {
    std::unique_ptr<TestWindows> windows;
    std::vector<uint32_t> ids(static_cast<size_t>(channels), 0);
    if (windowWidth > 0) {
        windows = std::make_unique<TestWindows>(channels, windowWidth, windowHeight);
        if (!windows->Ok()) {
            *error = "no X display";
            return false;
        }
        ids = windows->Ids();
    }
    std::vector<std::array<char, AV_PATH_SIZE>> paths(static_cast<size_t>(channels));
    std::vector<int32_t> numbers;
    for (int c = 0; c < channels; ++c) {
        paths[c].fill(0);
        std::snprintf(paths[c].data(), AV_PATH_SIZE, "%s", rec.file.c_str());
        numbers.push_back(c);
    }
    EndWait end;
    CMulPlay player;
    if (player.Open("libsorvat_aspen.so",
                    reinterpret_cast<const char(*)[AV_PATH_SIZE]>(paths.data()), numbers.data(),
                    ids.data(), channels, nullptr, 0, 1) != 0) {
        *error = "open failed";
        return false;
    }
    player.SetEndCallBack(&end, &EndWait::OnEnd);
    const double before = CpuSeconds(RUSAGE_SELF);
    const double serverBefore = windowWidth > 0 ? benchxserver::XServerCpuSeconds() : 0;
    player.Play();
    player.SetPlayRate(kRealisticRate);
    end.Wait();
    cost->cpu = CpuSeconds(RUSAGE_SELF) - before;
    cost->server = windowWidth > 0 ? benchxserver::XServerCpuSeconds() - serverBefore : 0;
    cost->shown = 0;
    cost->skipped = 0;
    player.ForEachChannel([&](CPlayer& c) {
        cost->shown += c.PicturesShown();
        cost->skipped += c.PicturesSkipped();
    });
    player.Close();
    return true;
}

void BM_PlayRealistic(benchmark::State& state) {
    const int windowWidth = static_cast<int>(state.range(0));
    const int windowHeight = static_cast<int>(state.range(1));
    constexpr int kChannels = 4;
    std::string error;
    const RealisticRecording* rec = PrepareRealistic(state, &error);
    if (!rec)
        return;
    PlainDecoders plain(*rec->clip, kChannels);
    if (!plain.Ok()) {
        state.SkipWithError("libavcodec cannot open its decoder");
        return;
    }
    double cpu = 0, server = 0, decodes = 0, paced = 0;
    uint64_t shown = 0, due = 0, skipped = 0;
    bool failed = false;
    std::vector<double> pacedRatios;
    auto ours = [&] {
        PlayCost cost;
        if (failed || !PlayOnce(*rec, kChannels, windowWidth, windowHeight, &cost, &error)) {
            failed = true;
            return -1.0;
        }
        cpu += cost.cpu;
        server += cost.server;
        shown += cost.shown;
        skipped += cost.skipped;
        due += kChannels * rec->clip->units.size();
        if (windowWidth == 0) {
            const double onTime = plain.Pass(kRealisticPace);
            paced += onTime;
            if (onTime > 0)
                pacedRatios.push_back(cost.cpu / onTime);
        }
        return cost.cpu + cost.server;
    };
    uint64_t decoded = 0;
    auto theirs = [&] {
        const double s = plain.Pass({}, 1, &decoded);
        decodes += s;
        return s;
    };
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(benchrounds::kMinRounds, ours, theirs);
    if (failed) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double runs = static_cast<double>(rounds.ours.size());
    state.counters["skipped"] = static_cast<double>(skipped);
    benchplay::ReportPictures(state, "", shown, due);
    benchplay::ReportPictures(state, "libavcodec_", decoded,
                              rounds.theirs.size() * kChannels * rec->clip->units.size());
    state.counters["cpu_s"] = cpu / runs;
    state.counters["x_server_s"] = server / runs;
    state.counters["libavcodec_s"] = decodes / runs;
    benchrounds::Report(state, "ratio", rounds.ratios);
    if (!pacedRatios.empty()) {
        state.counters["libavcodec_paced_s"] = paced / runs;
        state.counters["ratio_paced"] = benchrounds::Median(pacedRatios);
    }
}

// The two displayers on the same play: four channels of the realistic 720p clip drawn into
// 640x360 windows through OpenGL and through the software displayer, in alternated rounds.
// `ratio` is OpenGL's CPU (the process and the X server) over the software displayer's, the
// median of the rounds with `ratio_min` and `ratio_max`; `extra_ms_per_picture` is what OpenGL
// costs more per picture shown (medians); `opengl_`/`software_` `shown`, `due` and `dropped`
// count each side's pictures. The label names the displayer the library chooses by itself on
// this X server, and its renderer's verdict is in the library's log.
void BM_PlayDisplayers(benchmark::State& state) {
    constexpr int kChannels = 4;
    std::string error;
    const RealisticRecording* rec = PrepareRealistic(state, &error);
    if (!rec)
        return;
    // What start-up chooses with the environment as given, then OpenGL made usable for the
    // rounds: the software side asks for its displayer per window.
    _AVSHOW_Initialize();
    const bool chosenOpenGL = _AVSHOW_IsSupport() == 1;
    const char* given = std::getenv(AVSHOW_ENV_SOFTWARE);
    const std::string kept = given ? given : "";
    setenv(AVSHOW_ENV_SOFTWARE, "0", 1);
    _AVSHOW_Initialize();
    if (_AVSHOW_IsSupport() != 1) {
        state.SkipWithError("no OpenGL context can be made on this X server");
        return;
    }
    uint64_t shown[2] = {0, 0}, due[2] = {0, 0};
    bool failed = false;
    auto play = [&](int software) {
        _AVSHOW_SetDdrawMode(software);
        PlayCost cost;
        const bool ok = !failed && PlayOnce(*rec, kChannels, 640, 360, &cost, &error);
        _AVSHOW_SetDdrawMode(0);
        if (!ok) {
            failed = true;
            return -1.0;
        }
        shown[software] += cost.shown;
        due[software] += kChannels * rec->clip->units.size();
        return cost.cpu + cost.server;
    };
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(
            benchrounds::kMinRounds, [&] { return play(0); }, [&] { return play(1); });
    if (given)
        setenv(AVSHOW_ENV_SOFTWARE, kept.c_str(), 1);
    else
        unsetenv(AVSHOW_ENV_SOFTWARE);
    _AVSHOW_Initialize();
    if (failed) {
        state.SkipWithError(error.c_str());
        return;
    }
    benchplay::ReportPictures(state, "opengl_", shown[0], due[0]);
    benchplay::ReportPictures(state, "software_", shown[1], due[1]);
    const double opengl = benchrounds::Median(rounds.ours);
    const double software = benchrounds::Median(rounds.theirs);
    state.counters["opengl_s"] = opengl;
    state.counters["software_s"] = software;
    const double picturesPerPlay = static_cast<double>(kChannels * rec->clip->units.size());
    state.counters["extra_ms_per_picture"] = (opengl - software) / picturesPerPlay * 1e3;
    // A ratio that cannot be given says why in the label instead.
    state.SetLabel(std::string("start-up chooses ") + (chosenOpenGL ? "OpenGL" : "software"));
    benchrounds::Report(state, "ratio", rounds.ratios);
}

// What decoding on a timetable costs, and how much of it sending several frames per wake wins
// back: the four plain decodes of the realistic clip at normal speed, `range(0)` frames sent
// each time the thread wakes (the same pictures a second on average), against the same
// decodes run flat out, in alternated rounds. `ratio` is paced over flat out.
void BM_PacedDecode(benchmark::State& state) {
    const int perWake = static_cast<int>(state.range(0));
    constexpr int kChannels = 4;
    std::string error;
    const RealisticRecording* rec = Realistic(&error);
    if (!rec) {
        state.SkipWithError(error.c_str());
        return;
    }
    PlainDecoders plain(*rec->clip, kChannels);
    if (!plain.Ok()) {
        state.SkipWithError("libavcodec cannot open its decoder");
        return;
    }
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(
            benchrounds::kMinRounds, [&] { return plain.Pass(kRealisticPace, perWake); },
            [&] { return plain.Pass(); });
    const double runs = static_cast<double>(rounds.ours.size());
    double flat = 0, paced = 0;
    for (size_t i = 0; i < rounds.ours.size(); ++i) {
        paced += rounds.ours[i];
        flat += rounds.theirs[i];
    }
    state.counters["libavcodec_s"] = flat / runs;
    state.counters["libavcodec_paced_s"] = paced / runs;
    benchrounds::Report(state, "ratio", rounds.ratios);
}

BENCHMARK(BM_PacedDecode)
    ->RangeMultiplier(2)
    ->Range(1, 32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PlayDisplayers)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

BENCHMARK(BM_PlayRealistic)
    ->Args({0, 0})
    ->Args({176, 144})
    ->Args({640, 360})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

const Resolution kD1{720, 576};
const Resolution k720p{1280, 720};
const Resolution k1080p{1920, 1080};

#define PLAY_SIZES(bm, ...)                          \
    BENCHMARK_CAPTURE(bm, D1, kD1)->__VA_ARGS__;     \
    BENCHMARK_CAPTURE(bm, 720p, k720p)->__VA_ARGS__; \
    BENCHMARK_CAPTURE(bm, 1080p, k1080p)->__VA_ARGS__

PLAY_SIZES(BM_PlayFastest, Arg(1)->Arg(4)->Arg(9)->Arg(10)->Iterations(1)->UseRealTime()->Unit(
                               benchmark::kMillisecond));
PLAY_SIZES(BM_RealTimeChannels, Iterations(1)->UseRealTime()->Unit(benchmark::kSecond));
PLAY_SIZES(BM_SeekLatency,
           Arg(1)->Arg(4)->Arg(9)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond));

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The plug-ins go before the process ends, while their own statics still stand.
    CAVFileMgr::ReleaseInstance();
    for (const auto& [width, recordings] : g_made)
        std::filesystem::remove_all(recordings->folder);
    return 0;
}
