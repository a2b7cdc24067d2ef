// Decode cost per picture of one channel's decoder (CVDECH264, software, presenting every
// picture as a channel without a window does) against plain libavcodec decoding the same
// stream in the same process and thread (send, receive, nothing else), turn about in one
// run: `ratio` is ours / libavcodec's thread CPU per decoded picture. FFmpeg's command-line
// decoder on one thread (`ffmpeg -threads 1 -i clip -f null -`, its start-up measured on a
// one-picture run and taken off) is shown beside. Two kinds of clips: the cheap test clips
// (fastest encoder settings) and realistic ones (moving detail at the encoders' usual
// settings with B-frames, key frames 10 s apart at 25 per second).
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

extern "C" {
#include <libavcodec/avcodec.h>
}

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

// Plain libavcodec on the clip, one thread: thread CPU seconds and pictures decoded.
void PlainDecode(const VideoClip& clip, double* seconds, int64_t* pictures) {
    const AVCodec* codec = avcodec_find_decoder(
        clip.spec.codec == VideoCodec::HEVC ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const double t0 = ThreadCpuSeconds();
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0) {
            ++*pictures;
            av_frame_unref(frame);
        }
    };
    for (const AccessUnit& unit : clip.units) {
        av_new_packet(packet, static_cast<int>(unit.data.size()));
        std::copy(unit.data.begin(), unit.data.end(), packet->data);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(ctx, nullptr);
    receive();
    *seconds += ThreadCpuSeconds() - t0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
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
    for (const AccessUnit& unit : clip->units)
        std::fwrite(unit.data.data(), 1, unit.data.size(), out);
    std::fclose(out);

    CVDECH264 dec;
    dec.SetHevc(codec == VideoCodec::HEVC);
    dec.Open(0);
    double cpu = 0, plainCpu = 0;
    int64_t pictures = 0, plainPictures = 0;
    for (auto _ : state) {
        dec.Flush();
        const double t0 = ThreadCpuSeconds();
        for (const AccessUnit& unit : clip->units) {
            dec.Send(unit.key ? 0 : 1, unit.data.data(), static_cast<int>(unit.data.size()),
                     static_cast<uint64_t>(unit.ptsUs));
            while (dec.PendingPictures() > 0)
                pictures += dec.PresentNextPicture();
        }
        dec.Drain();
        while (dec.PendingPictures() > 0)
            pictures += dec.PresentNextPicture();
        cpu += ThreadCpuSeconds() - t0;
        PlainDecode(*clip, &plainCpu, &plainPictures);
    }
    // Per picture decoded, for both.
    const double ours = pictures ? cpu / static_cast<double>(pictures) : 0;
    const double plain = plainPictures ? plainCpu / static_cast<double>(plainPictures) : 0;
    const double ffmpeg = FfmpegSecondsPerPicture(clipPath);
    unlink(clipPath.c_str());
    rmdir(folder);
    state.SetItemsProcessed(pictures);
    state.counters["ours_us"] = ours * 1e6;
    state.counters["libavcodec_us"] = plain * 1e6;
    state.counters["ratio"] = plain > 0 ? ours / plain : -1;
    state.counters["ffmpeg_us"] = ffmpeg > 0 ? ffmpeg * 1e6 : -1;  // -1: ffmpeg missing
}

#define DECODE_SIZES(name, codec, realistic)                                 \
    BENCHMARK_CAPTURE(BM_Decode, name##_D1, codec, 720, 576, realistic)      \
        ->Unit(benchmark::kMillisecond);                                     \
    BENCHMARK_CAPTURE(BM_Decode, name##_720p, codec, 1280, 720, realistic)   \
        ->Unit(benchmark::kMillisecond);                                     \
    BENCHMARK_CAPTURE(BM_Decode, name##_1080p, codec, 1920, 1080, realistic) \
        ->Unit(benchmark::kMillisecond)

DECODE_SIZES(H264, VideoCodec::H264, false);
DECODE_SIZES(HEVC, VideoCodec::HEVC, false);
DECODE_SIZES(H264_realistic, VideoCodec::H264, true);
DECODE_SIZES(HEVC_realistic, VideoCodec::HEVC, true);

}  // namespace

BENCHMARK_MAIN();
