// The player's cost and reach, for 1, 4, 9 and 10 channels of D1, 720p and 1080p H.264:
//
// - PlayFastest: CPU time (user and system, the whole process) per presented picture while
//   playing at the fastest rate with every frame decoded, against ffmpeg's own decoder on
//   one thread (`ffmpeg -threads 1 -f h264 -i clip -f null -`) on the same stream, side by
//   side and as a ratio; `skipped` counts the pictures the player left out to keep up;
// - RealTimeChannels: how many channels play at normal speed without leaving pictures out;
// - SeekLatency: from a seek to the first picture shown on every channel.
//
// - PlayRealistic: four channels of realistic 720p (moving detail at x264's usual settings,
//   B-frames, key frames 10 s apart) at three times normal speed with every frame decoded and
//   shown (the fastest rate at which this machine shows them all; faster, late pictures are
//   decoded without being shown, so drawing would not be measured), with no
//   window or drawn into 640x360 (or 176x144) windows: the total CPU of the process (and, when
//   drawn, of the X server) against four plain libavcodec decodes of the same stream in the
//   same run (side by side on four threads, as the channels play), as a ratio. Seven plays and
//   seven rounds of plain decodes alternate; `ratio` is the median of the seven pairs' ratios,
//   `ratio_min` and `ratio_max` their spread; the seconds and pictures are per play. Without
//   windows, plain decodes that send each frame at its turn at the same speed, sleeping in
//   between as the channels do, are measured too (`libavcodec_paced_s`, `ratio_paced`): a
//   decoder woken for every picture costs more than one that runs without a break, and that
//   difference is not the player's. The displayer is OpenGL unless KORVANE_SOFTWARE_DISPLAY=1.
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
#include "BenchXServer.h"
#include "ClipEncoder.h"
#include "FileUtil.h"
#include "MulPlay.h"
#include "PathUtil.h"
#include "PlayFixture.h"
#include "RunProgram.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr int kSeconds = 4;
constexpr int kFps = 25;
constexpr int kFrames = kSeconds * kFps;
constexpr int kMaxChannels = 10;

struct Resolution {
    int width, height;
};

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

// ffmpeg's CPU seconds per picture on the raw stream (the clip ten times over), its start-up
// (a one-picture run) taken off; the best of three; negative when ffmpeg is missing or
// fails. Measured once per stream.
double FfmpegSecondsPerPicture(const std::string& raw) {
    static std::mutex lock;
    static std::map<std::string, double> measured;
    std::lock_guard<std::mutex> guard(lock);
    auto known = measured.find(raw);
    if (known != measured.end())
        return known->second;
    auto run = [&](bool onePicture) {
        std::vector<std::string> argv = {"ffmpeg",   "-nostdin", "-loglevel",    "error",
                                         "-threads", "1",        "-stream_loop", "9",
                                         "-f",       "h264",     "-i",           raw};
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
    double whole = 1e9, start = 1e9;
    for (int i = 0; i < 3; ++i) {
        whole = std::min(whole, run(false));
        start = std::min(start, run(true));
    }
    const double perPicture =
        whole < 0 || start < 0 ? -1 : std::max(whole - start, 1e-9) / (10 * kFrames - 1);
    measured[raw] = perPicture;
    return perPicture;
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

bool Prepare(benchmark::State& state, const Resolution& size, const Recordings** recordings) {
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(GetExeParentFolder() + "bin/");
        _AVSHOW_Initialize();
        return CAVFileMgr::GetInstance()->Find("libsorvat_aspen.so") != nullptr;
    }();
    if (!loaded) {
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
    int64_t pictures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session session(*recordings, channels);
        if (!session.Ok()) {
            state.SkipWithError("open failed");
            return;
        }
        session.Player().SetMinPlayRate(6);  // rate 6 decodes every frame
        state.ResumeTiming();
        const double before = CpuSeconds(RUSAGE_SELF);
        session.Player().Play();
        session.Player().SetPlayRate(6);
        while (!session.Ended())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        cpu += CpuSeconds(RUSAGE_SELF) - before;
        pictures += session.Pictures();
        state.PauseTiming();
        session.Player().Close();
        state.ResumeTiming();
    }
    const double ours = pictures ? cpu / static_cast<double>(pictures) : 0;
    const double theirs = FfmpegSecondsPerPicture(recordings->raw);
    state.SetItemsProcessed(pictures);
    state.counters["ours_us"] = ours * 1e6;
    state.counters["skipped"] = static_cast<double>(
        static_cast<int64_t>(state.iterations()) * channels * kFrames - pictures);
    state.counters["ffmpeg_us"] = theirs > 0 ? theirs * 1e6 : -1;
    if (theirs > 0)
        state.counters["ratio"] = ours / theirs;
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

// Three times normal speed (the fastest at which every picture is shown), and the time between
// two pictures of a channel at that speed.
constexpr int kRealisticRate = 2;
constexpr std::chrono::microseconds kRealisticPace{1000000 / kFps / 3};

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

// Thread CPU seconds of one plain libavcodec decode of the clip (one thread, every picture
// received, nothing else). With a `pace`, the frames are sent on that timetable, `perWake` of
// them at a time when the first of them is due, the thread sleeping in between, as a player's
// channel does; without, as fast as it goes.
double PlainDecodeSeconds(const VideoClip& clip, std::chrono::microseconds pace, int perWake = 1) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0)
            av_frame_unref(frame);
    };
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    for (const AccessUnit& unit : clip.units) {
        if (pace.count() > 0 && sent % perWake == 0)
            std::this_thread::sleep_until(start + sent * pace);
        ++sent;
        av_new_packet(packet, static_cast<int>(unit.data.size()));
        std::copy(unit.data.begin(), unit.data.end(), packet->data);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(ctx, nullptr);
    receive();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

// The plain decodes side by side, one per channel, as the player's channels run: their thread
// CPU seconds added up.
double PlainDecodesSeconds(const VideoClip& clip, int channels, std::chrono::microseconds pace = {},
                           int perWake = 1) {
    std::vector<double> seconds(static_cast<size_t>(channels), 0);
    std::vector<std::thread> decoders;
    for (int c = 0; c < channels; ++c)
        decoders.emplace_back([&seconds, &clip, c, pace, perWake] {
            pthread_setname_np(pthread_self(), ("plain " + std::to_string(c)).c_str());
            seconds[c] = PlainDecodeSeconds(clip, pace, perWake);
        });
    for (std::thread& decoder : decoders)
        decoder.join();
    double total = 0;
    for (double s : seconds)
        total += s;
    return total;
}

// The player's end, waited for without waking the measured process in between.
class EndWait {
public:
    static void OnEnd(int32_t, void* user) {
        auto* self = static_cast<EndWait*>(user);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_ended = true;
        self->m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_ended; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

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
    player.SetMinPlayRate(6);  // every frame decoded at any rate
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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Plays and plain decodes alternate, each pair in turned order to the one before, so that a
// change in the machine's load between them weighs on both sides alike; the ratio reported
// is the median of the pairs' ratios, with the lowest and highest beside it.
constexpr int kRealisticPairs = 7;

void BM_PlayRealistic(benchmark::State& state) {
    const int windowWidth = static_cast<int>(state.range(0));
    const int windowHeight = static_cast<int>(state.range(1));
    constexpr int kChannels = 4;
    static const bool loaded = [] {
        CAVFileMgr::GetInstance()->LoadPlugins(GetExeParentFolder() + "bin/");
        _AVSHOW_Initialize();
        return CAVFileMgr::GetInstance()->Find("libsorvat_aspen.so") != nullptr;
    }();
    std::string error;
    const RealisticRecording* rec = loaded ? Realistic(&error) : nullptr;
    if (!rec) {
        state.SkipWithError(loaded ? error.c_str() : "the AVI-family plug-in is not built");
        return;
    }
    double cpu = 0, server = 0, plain = 0, paced = 0;
    uint64_t shown = 0, skipped = 0;
    std::vector<double> ratios, pacedRatios;
    for (auto _ : state) {
        for (int pair = 0; pair < kRealisticPairs; ++pair) {
            PlayCost cost;
            double decodes = 0;
            if (pair % 2)
                decodes = PlainDecodesSeconds(*rec->clip, kChannels);
            if (!PlayOnce(*rec, kChannels, windowWidth, windowHeight, &cost, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            if (pair % 2 == 0)
                decodes = PlainDecodesSeconds(*rec->clip, kChannels);
            cpu += cost.cpu;
            server += cost.server;
            shown += cost.shown;
            skipped += cost.skipped;
            plain += decodes;
            ratios.push_back(decodes > 0 ? (cost.cpu + cost.server) / decodes : -1);
            if (windowWidth == 0) {
                const double onTime = PlainDecodesSeconds(*rec->clip, kChannels, kRealisticPace);
                paced += onTime;
                pacedRatios.push_back(onTime > 0 ? cost.cpu / onTime : -1);
            }
        }
    }
    const double runs = static_cast<double>(ratios.size());
    state.counters["cpu_s"] = cpu / runs;
    state.counters["x_server_s"] = server / runs;
    state.counters["libavcodec_s"] = plain / runs;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["shown"] = static_cast<double>(shown) / runs;
    if (!pacedRatios.empty()) {
        state.counters["libavcodec_paced_s"] = paced / runs;
        state.counters["ratio_paced"] = Median(pacedRatios);
    }
    // Played to the end, every picture falls due once: shown of due says how many of them
    // the operator saw.
    const double due = static_cast<double>(kChannels * rec->clip->units.size());
    state.counters["decoded"] = due;
    state.counters["due"] = due;
    state.counters["shown_of_due"] = due > 0 ? static_cast<double>(shown) / runs / due : 0;
    state.counters["skipped"] = static_cast<double>(skipped) / runs;
}

// What decoding on a timetable costs, and how much of it sending several frames per wake wins
// back: the four plain decodes of the realistic clip at three times speed, `range(0)` frames
// sent each time the thread wakes (the same pictures a second on average), against the same
// decodes run flat out, alternating as above. `ratio` is paced over flat out.
void BM_PacedDecode(benchmark::State& state) {
    const int perWake = static_cast<int>(state.range(0));
    constexpr int kChannels = 4;
    std::string error;
    const RealisticRecording* rec = Realistic(&error);
    if (!rec) {
        state.SkipWithError(error.c_str());
        return;
    }
    double flat = 0, paced = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < kRealisticPairs; ++pair) {
            double onTime = 0, flatOut = 0;
            if (pair % 2)
                flatOut = PlainDecodesSeconds(*rec->clip, kChannels);
            onTime = PlainDecodesSeconds(*rec->clip, kChannels, kRealisticPace, perWake);
            if (pair % 2 == 0)
                flatOut = PlainDecodesSeconds(*rec->clip, kChannels);
            flat += flatOut;
            paced += onTime;
            ratios.push_back(flatOut > 0 ? onTime / flatOut : -1);
        }
    }
    const double runs = static_cast<double>(ratios.size());
    state.counters["libavcodec_s"] = flat / runs;
    state.counters["libavcodec_paced_s"] = paced / runs;
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

BENCHMARK(BM_PacedDecode)
    ->RangeMultiplier(2)
    ->Range(1, 32)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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

PLAY_SIZES(BM_PlayFastest, Arg(1)->Arg(4)->Arg(9)->Arg(10)->Iterations(2)->UseRealTime()->Unit(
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
