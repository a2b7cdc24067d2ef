// Decode cost per picture of one channel's decoder (CVDECH264, software, with its packed
// copy of every picture) against FFmpeg's own command-line decoder on one thread
// (`ffmpeg -threads 1 -i clip -f null -`) on the same clip, reported side by side and as a
// ratio. FFmpeg's start-up is measured on a one-picture run and taken off.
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

#include "ClipEncoder.h"
#include "VDECH264.h"

extern char** environ;

namespace {

constexpr int kFrames = 100;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds (user and system) that one run of ffmpeg takes; negative when it fails.
double FfmpegCpuSeconds(const std::string& clipPath, bool onePicture) {
    std::vector<std::string> args = {"ffmpeg",   "-nostdin", "-hide_banner", "-loglevel", "error",
                                     "-threads", "1",        "-i",           clipPath};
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

// Seconds per picture for ffmpeg on the clip, the best of three runs each.
double FfmpegSecondsPerPicture(const std::string& path) {
    double whole = 1e9, start = 1e9;
    for (int i = 0; i < 3; ++i) {
        whole = std::min(whole, FfmpegCpuSeconds(path, false));
        start = std::min(start, FfmpegCpuSeconds(path, true));
    }
    if (whole < 0 || start < 0)
        return -1;
    return std::max(whole - start, 1e-9) / (kFrames - 1);
}

void BM_Decode(benchmark::State& state, VideoCodec codec, int width, int height) {
    ClipSpec spec;
    spec.codec = codec;
    spec.width = width;
    spec.height = height;
    spec.frameCount = kFrames;
    spec.gop = 25;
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
    for (const AccessUnit& unit : clip->units)
        std::fwrite(unit.data.data(), 1, unit.data.size(), out);
    std::fclose(out);

    CVDECH264 dec;
    dec.SetHevc(codec == VideoCodec::HEVC);
    dec.Open(0);
    double cpu = 0;
    int64_t pictures = 0;
    for (auto _ : state) {
        dec.Flush();
        const double t0 = ThreadCpuSeconds();
        for (const AccessUnit& unit : clip->units) {
            const auto t = static_cast<uint64_t>(unit.ptsUs);
            pictures +=
                dec.Decode(unit.key ? 0 : 1, unit.data.data(), static_cast<int>(unit.data.size()),
                           static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32));
        }
        cpu += ThreadCpuSeconds() - t0;
    }
    const double ours = pictures ? cpu / static_cast<double>(pictures) : 0;
    const double theirs = FfmpegSecondsPerPicture(clipPath);
    unlink(clipPath.c_str());
    rmdir(folder);
    state.SetItemsProcessed(pictures);
    state.counters["ours_us"] = ours * 1e6;
    if (theirs > 0) {
        state.counters["ffmpeg_us"] = theirs * 1e6;
        state.counters["ratio"] = ours / theirs;
    } else {
        state.counters["ffmpeg_us"] = -1;  // ffmpeg missing or failed
    }
}

BENCHMARK_CAPTURE(BM_Decode, H264_D1, VideoCodec::H264, 720, 576)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, H264_720p, VideoCodec::H264, 1280, 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, H264_1080p, VideoCodec::H264, 1920, 1080)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, HEVC_D1, VideoCodec::HEVC, 720, 576)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, HEVC_720p, VideoCodec::HEVC, 1280, 720)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, HEVC_1080p, VideoCodec::HEVC, 1920, 1080)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
