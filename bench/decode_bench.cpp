// Decode cost per picture of one channel's decoder (CVDECH264, software, presenting every
// picture as a channel without a window does) against plain libavcodec decoding the same
// stream in the same process and thread (send, receive, nothing else). Both decoders are opened
// once and warmed with a whole pass before anything is timed, and flushed between passes, so
// neither pays a cold start; each round decodes the clip kPasses times on each side, the side
// that goes first turned every round, and `ratio` (ours / libavcodec's thread CPU per decoded
// picture) is the median of kRounds rounds with `ratio_min` and `ratio_max`, `load` the load
// average then. FFmpeg's command-line decoder on one thread (`ffmpeg -threads 1 -f h264 -i
// clip -f null -`, the clip 20 times over) is shown beside as `ffmpeg_us` with its
// start-up (a one-picture run on the same input) taken off, or the label says its work was
// too small to tell from its start-up. Two kinds of clips: the cheap test clips (fastest
// encoder settings) and realistic ones (moving detail at the encoders' usual settings with
// B-frames, key frames 10 s apart at 25 per second).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BenchPlainDecoder.h"
#include "BenchRounds.h"
#include "ClipEncoder.h"
#include "VDECH264.h"

extern char** environ;

namespace {

using benchdecode::PlainDecoder;
using benchdecode::ThreadCpuSeconds;

constexpr int kFrames = 100;
constexpr int kPasses = 3;  // passes over the clip per side and round: 300 pictures
constexpr int kRounds = 7;
constexpr int kFfmpegLoops = 20;

// CPU seconds (user and system) that one run of ffmpeg takes; negative when it fails.
double FfmpegCpuSeconds(const std::string& clipPath, bool hevc, bool onePicture) {
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-hide_banner",         "-loglevel", "error", "-threads",
        "1",      "-f",       hevc ? "hevc" : "h264", "-i",        clipPath};
    if (onePicture) {
        args.push_back("-frames:v");
        args.push_back("1");
    }
    for (const char* a : {"-f", "null", "-"})
        args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Seconds per picture for ffmpeg on the looped clip, the medians of kRounds whole runs and
// kRounds start-up runs made in turn; 0 when its work cannot be told from its start-up, -1
// when ffmpeg is missing or fails.
double FfmpegSecondsPerPicture(const std::string& path, bool hevc) {
    benchrounds::ProcessWork runs;
    for (int i = 0; i < kRounds; ++i)
        runs.Add(FfmpegCpuSeconds(path, hevc, false), FfmpegCpuSeconds(path, hevc, true));
    if (runs.whole.front() < 0 || runs.start.front() < 0)
        return -1;
    return runs.Work() / (kFfmpegLoops * kFrames - 1);
}

// The channel's decoder, opened once: each pass flushes it and decodes the clip, presenting
// every picture.
double OurPass(CVDECH264& dec, const VideoClip& clip, int64_t* pictures) {
    dec.Flush();
    const double t0 = ThreadCpuSeconds();
    for (const AccessUnit& unit : clip.units) {
        dec.Send(unit.key ? 0 : 1, unit.data.data(), static_cast<int>(unit.data.size()),
                 static_cast<uint64_t>(unit.ptsUs));
        while (dec.PendingPictures() > 0)
            *pictures += dec.PresentNextPicture();
    }
    dec.Drain();
    while (dec.PendingPictures() > 0)
        *pictures += dec.PresentNextPicture();
    return ThreadCpuSeconds() - t0;
}

void BM_Decode(benchmark::State& state, VideoCodec codec, int width, int height, bool realistic) {
    ClipSpec spec;
    spec.codec = codec;
    spec.width = width;
    spec.height = height;
    spec.frameCount = kFrames;
    spec.gop = 25;
    if (realistic) {
        spec.usualSettings = true;
        spec.gop = 250;
        spec.crf = 23;
    }
    std::string error;
    auto clip = ClipEncoder::Get(spec, &error);
    if (!clip) {
        state.SkipWithError(error.c_str());
        return;
    }
    // ffmpeg reads the clip as a raw stream from a file whose extension names the coding.
    char folder[] = "/tmp/korvane-decode-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string clipPath =
        std::string(folder) + (codec == VideoCodec::H264 ? "/clip.h264" : "/clip.hevc");
    std::FILE* out = std::fopen(clipPath.c_str(), "wb");
    if (!out) {
        rmdir(folder);
        state.SkipWithError("cannot write the clip");
        return;
    }
    // The clip kFfmpegLoops times over, so that ffmpeg's decoding outweighs its start-up.
    for (int loop = 0; loop < kFfmpegLoops; ++loop)
        for (const AccessUnit& unit : clip->units)
            std::fwrite(unit.data.data(), 1, unit.data.size(), out);
    std::fclose(out);

    CVDECH264 dec;
    dec.SetHevc(codec == VideoCodec::HEVC);
    dec.Open(0);
    PlainDecoder plain(codec);
    if (!plain.Ok()) {
        unlink(clipPath.c_str());
        rmdir(folder);
        state.SkipWithError("libavcodec cannot open its decoder");
        return;
    }
    // Both warm before anything counts.
    int64_t warm = 0;
    OurPass(dec, *clip, &warm);
    plain.Pass(*clip, &warm);

    int64_t pictures = 0, plainPictures = 0;
    double cpu = 0, plainCpu = 0;
    auto ours = [&] {
        int64_t n = 0;
        double s = 0;
        for (int p = 0; p < kPasses; ++p)
            s += OurPass(dec, *clip, &n);
        pictures += n;
        cpu += s;
        return n ? s / static_cast<double>(n) : 0;
    };
    auto theirs = [&] {
        int64_t n = 0;
        double s = 0;
        for (int p = 0; p < kPasses; ++p)
            s += plain.Pass(*clip, &n);
        plainPictures += n;
        plainCpu += s;
        return n ? s / static_cast<double>(n) : 0;
    };
    benchrounds::Rounds rounds;
    for (auto _ : state)
        rounds = benchrounds::Alternate(kRounds, ours, theirs);
    // Both sides decode every picture of every pass.
    if (pictures != plainPictures || pictures != int64_t{kRounds} * kPasses * kFrames) {
        state.SkipWithError(("pictures decoded differ: ours " + std::to_string(pictures) +
                             ", libavcodec " + std::to_string(plainPictures))
                                .c_str());
        unlink(clipPath.c_str());
        rmdir(folder);
        return;
    }
    const double ffmpeg = FfmpegSecondsPerPicture(clipPath, codec == VideoCodec::HEVC);
    unlink(clipPath.c_str());
    rmdir(folder);
    state.SetItemsProcessed(pictures);
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["ours_us"] = cpu / static_cast<double>(pictures) * 1e6;
    state.counters["libavcodec_us"] = plainCpu / static_cast<double>(plainPictures) * 1e6;
    benchrounds::Report(state, "ratio", rounds.ratios);
    if (ffmpeg > 0)
        state.counters["ffmpeg_us"] = ffmpeg * 1e6;
    else
        state.SetLabel(ffmpeg < 0 ? "ffmpeg missing or failed"
                                  : "ffmpeg: its work is too small to tell from its start-up");
}

#define DECODE_SIZES(name, codec, realistic)                                 \
    BENCHMARK_CAPTURE(BM_Decode, name##_D1, codec, 720, 576, realistic)      \
        ->Iterations(1)                                                      \
        ->Unit(benchmark::kMillisecond);                                     \
    BENCHMARK_CAPTURE(BM_Decode, name##_720p, codec, 1280, 720, realistic)   \
        ->Iterations(1)                                                      \
        ->Unit(benchmark::kMillisecond);                                     \
    BENCHMARK_CAPTURE(BM_Decode, name##_1080p, codec, 1920, 1080, realistic) \
        ->Iterations(1)                                                      \
        ->Unit(benchmark::kMillisecond)

DECODE_SIZES(H264, VideoCodec::H264, false);
DECODE_SIZES(HEVC, VideoCodec::HEVC, false);
DECODE_SIZES(H264_realistic, VideoCodec::H264, true);
DECODE_SIZES(HEVC_realistic, VideoCodec::HEVC, true);

}  // namespace

BENCHMARK_MAIN();
