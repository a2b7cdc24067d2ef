// Per-frame cost of the display library's frame processor and colour conversions for D1 and
// 1080p pictures, each measured in the same run as libswscale doing the same job; the
// counter "ratio" is ours / libswscale (below 1: faster), the median of alternated rounds
// with its lowest and highest.
#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <functional>
#include <vector>

#include "BenchRounds.h"
#include "ColorConvert.h"
#include "FrameProcessor.h"
#include "PictureBlit.h"
#include "YUV2RGB.h"

namespace {

// A planar 4:2:0 picture: a full-size luma plane and two chroma planes of a quarter of its size
// each, so width and height are taken to be even, as every size here is.
struct Picture {
    int w, h;
    std::vector<uint8_t> y, u, v;
    Picture(int width, int height)
        : w(width),
          h(height),
          y(static_cast<size_t>(width) * height),
          u(y.size() / 4),
          v(y.size() / 4) {
        // The fill is 16 plus (i*7 % 219), so luma stays within 16..234 and varies from sample to
        // sample; for example, i = 40 gives 280 % 219 = 61, then 77.
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(16 + i * 7 % 219);
        for (size_t i = 0; i < u.size(); ++i) {
            // The chroma planes stay within 16..239, and their two multipliers differ so that U
            // and V do not match.
            u[i] = static_cast<uint8_t>(16 + i * 3 % 224);
            v[i] = static_cast<uint8_t>(16 + i * 5 % 224);
        }
    }
};

// Indexed by range(0): 0 picks 704x576 (D1), 1 picks 1920x1080.
const int kSizes[][2] = {{704, 576}, {1920, 1080}};

// Wall time of a single call of f, by the monotonic clock.
double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is one round: kPerRound pictures through ours and as many through
// libswscale, the side that goes first turned every round; both warm from a first round that
// is not counted. The ratio is the median of the rounds' ratios (BenchRounds.h).
constexpr int kPerRound = 20;
// Given to Iterations below, so each case runs exactly this many counted rounds, and the ratio is
// the median of nine.
constexpr int kRounds = 9;

template <typename Ours, typename Theirs>
void CompareRounds(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
    // A batch times kPerRound calls as one reading, so the cost of reading the clock is spread
    // over twenty pictures.
    auto batch = [](auto& f) {
        return Seconds([&] {
            for (int i = 0; i < kPerRound; ++i)
                f();
        });
    };
    // The warm-up round: buffers and caches are touched by both sides, and its times are thrown
    // away.
    batch(ours);
    batch(theirs);
    benchrounds::Rounds rounds;
    int round = 0;
    for (auto _ : state) {
        double our = 0, their = 0;
        // Even rounds run ours first and odd rounds libswscale first, so of nine rounds five start
        // with ours and four with libswscale, which evens out any advantage of going second.
        if (round++ % 2) {
            their = batch(theirs);
            our = batch(ours);
        } else {
            our = batch(ours);
            their = batch(theirs);
        }
        rounds.Add(our, their);
    }
    double oursTotal = 0, theirsTotal = 0;
    for (size_t i = 0; i < rounds.ours.size(); ++i) {
        oursTotal += rounds.ours[i];
        theirsTotal += rounds.theirs[i];
    }
    // The number of pictures per side, 9 rounds × 20 = 180, so each total divided by n and
    // multiplied by 1e3 gives milliseconds per picture.
    const double n = static_cast<double>(rounds.ours.size()) * kPerRound;
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    state.counters["swscale_ms"] = theirsTotal / n * 1e3;
    benchrounds::Report(state, "ratio", rounds.ratios);
}

// Ours against libswscale converting the whole picture from `in` to `out`.
void Compare(benchmark::State& state, const std::function<void()>& ours, AVPixelFormat in,
             AVPixelFormat out, const Picture& pic, int outBytesPerPixel) {
    // Input and output have the same size and use point sampling, so libswscale only converts the
    // format; making the context here keeps its setup out of the timed rounds.
    SwsContext* sws =
        sws_getContext(pic.w, pic.h, in, pic.w, pic.h, out, SWS_POINT, nullptr, nullptr, nullptr);
    // Room for 4 bytes per pixel plus 64 spare bytes covers every output used here, whose largest
    // is BGRA.
    std::vector<uint8_t> dst(static_cast<size_t>(pic.w) * pic.h * 4 + 64);
    const uint8_t* src[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int srcStride[3] = {pic.w, pic.w / 2, pic.w / 2};
    // Plane offsets matter only for the planar YUV420P output: U starts after w*h bytes and V a
    // quarter-plane later, e.g. 405504 and 506880 for 704x576; packed outputs use only the first
    // plane.
    uint8_t* dstPlanes[3] = {dst.data(), dst.data() + pic.w * pic.h,
                             dst.data() + pic.w * pic.h * 5 / 4};
    // The packed row length, e.g. 1920 × 4 = 7680 bytes for 1080p BGRA.
    const int dstStride[3] = {pic.w * outBytesPerPixel, pic.w / 2, pic.w / 2};
    CompareRounds(state, ours, [&] {
        sws_scale(sws, src, srcStride, 0, pic.h, dstPlanes, dstStride);
        benchmark::DoNotOptimize(dst.data());
    });
    // Freed only after CompareRounds returns, as the lambda above uses it in every round.
    sws_freeContext(sws);
}

void BM_ToBgrx(benchmark::State& state) {
    Picture pic(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    std::vector<uint8_t> out(static_cast<size_t>(pic.w) * pic.h * 4);
    Compare(
        state,
        [&] {
            // Writes into its own buffer `out`, with 4 bytes per pixel and chroma strides of half
            // the width.
            YUV2RGB::ToBgrx(pic.y.data(), pic.w, pic.u.data(), pic.w / 2, pic.v.data(), pic.w / 2,
                            out.data(), pic.w * 4, pic.w, pic.h);
        },
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA, pic, 4);
}

// A 720p picture shown in a 640x360 window: only the samples shown converted, straight into
// the window's pixels, against libswscale scaling and converting at once. range(0) picks the
// widest row converter allowed: 0 plain, 1 AVX2, 2 AVX-512 (where the processor has it).
void BM_ShownPicture(benchmark::State& state) {
    // When the requested set cannot be used, the limit is set back to kAvx512, as at the end of
    // this function, so that later cases are not left limited.
    if (!YUV2RGB::UseConverters(static_cast<YUV2RGB::Converters>(state.range(0)))) {
        YUV2RGB::UseConverters(YUV2RGB::Converters::kAvx512);
        state.SkipWithError("the processor lacks these instructions");
        return;
    }
    Picture pic(1280, 720);
    const int outW = 640, outH = 360;
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH * 4);
    // libswscale halves each side, 1280 to 640 and 720 to 360, by point sampling and converts to
    // BGRA in the same call.
    SwsContext* sws = sws_getContext(pic.w, pic.h, AV_PIX_FMT_YUV420P, outW, outH, AV_PIX_FMT_BGRA,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* src[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    const int srcStride[3] = {pic.w, pic.w / 2, pic.w / 2};
    uint8_t* dst[1] = {out.data()};
    const int dstStride[1] = {outW * 4};
    CompareRounds(
        state,
        [&] {
            // The source rectangle is the whole picture and the destination rectangle the whole
            // window, so the blit performs the same halving as the libswscale side.
            BlitYuvPicture(pic.y.data(), pic.w, pic.u.data(), pic.w / 2, pic.v.data(), pic.w / 2,
                           pic.w, PixelRect{0, 0, pic.w, pic.h}, 0, 0, out.data(), outW * 4,
                           PixelRect{0, 0, outW, outH});
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            sws_scale(sws, src, srcStride, 0, pic.h, dst, dstStride);
            benchmark::DoNotOptimize(out.data());
        });
    sws_freeContext(sws);
    // Puts back the widest limit for the cases after this one.
    YUV2RGB::UseConverters(YUV2RGB::Converters::kAvx512);
}

void BM_XvidRgb24(benchmark::State& state) {
    Picture pic(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    std::vector<uint8_t> out(static_cast<size_t>(pic.w) * pic.h * 3);
    Compare(
        state,
        [&] {
            // The output buffer comes first, then the three planes; the luma stride is w and both
            // chroma planes share the stride w/2.
            XvidYv12ToRgb24(out.data(), pic.w, pic.y.data(), pic.u.data(), pic.v.data(), pic.w,
                            pic.w / 2, pic.w, pic.h);
        },
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, pic, 3);
}

void BM_SnapshotRgb24(benchmark::State& state) {
    Picture pic(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    std::vector<uint8_t> out(static_cast<size_t>(pic.w) * pic.h * 3);
    // Built outside the timed lambda, so its construction is not counted.
    YUV2RGB converter;
    Compare(
        state,
        [&] {
            converter.ToRgb24(pic.y.data(), pic.u.data(), pic.v.data(), out.data(), pic.w, pic.h);
        },
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, pic, 3);
}

void BM_Rgb565(benchmark::State& state) {
    Picture pic(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    std::vector<uint8_t> out(static_cast<size_t>(pic.w) * pic.h * 2);
    Compare(
        state,
        [&] {
            // The output row is w*2 bytes, 2 bytes per pixel as in RGB565LE.
            ConvertToRgb565(pic.y.data(), pic.w, pic.v.data(), pic.u.data(), pic.w / 2, out.data(),
                            pic.w * 2, pic.w, pic.h);
        },
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB565LE, pic, 2);
}

void BM_Uyvy(benchmark::State& state) {
    Picture pic(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    std::vector<uint8_t> out(static_cast<size_t>(pic.w) * pic.h * 2);
    Compare(
        state,
        [&] {
            // The output row length, w*2, is the last argument here.
            ConvertToUyvy(pic.y.data(), pic.w, pic.u.data(), pic.v.data(), pic.w / 2, out.data(),
                          pic.w, pic.h, pic.w * 2);
        },
        AV_PIX_FMT_YUV420P, AV_PIX_FMT_UYVY422, pic, 2);
}

// The frame processor against libswscale copying the same planar picture; range(1) picks the
// work: 0 plain copy, 1 zoom 2x, 2 rotation by 90 with mirror, 3 two mosaics.
void BM_FrameProcessor(benchmark::State& state) {
    Picture pic(kSizes[state.range(0)][0], kSizes[state.range(0)][1]);
    // Both working buffers hold 3 bytes per pixel, and the processor gets them as bufferA and
    // bufferB.
    std::vector<uint8_t> a(static_cast<size_t>(pic.w) * pic.h * 3), b(a.size());
    FrameProcParams p;
    p.width = pic.w;
    p.height = pic.h;
    p.bufferA = a.data();
    p.bufferB = b.data();
    p.srcY = pic.y.data();
    p.strideY = pic.w;
    p.srcU = pic.u.data();
    p.strideU = pic.w / 2;
    p.srcV = pic.v.data();
    p.strideV = pic.w / 2;
    p.dstPitch = pic.w;
    // Case 0 leaves the defaults of FrameProcParams, which is the plain copy.
    switch (state.range(1)) {
        case 1:
            p.zoomLevel = 2, p.originX = p.originY = 250;
            break;
        case 2:
            p.flags = kFlagRotate90 | kFlagMirrorLR;
            break;
        case 3:
            // Two rectangles, given as four numbers each, which lie inside both D1 and 1080p
            // pictures.
            p.mosaics = {{100, 100, 400, 400}, {500, 500, 900, 800}};
            break;
    }
    // With YUV420P on both sides, libswscale copies the three planes into dst at the offsets set
    // up in Compare, and 1 is the luma bytes per pixel.
    Compare(
        state, [&] { ProcessFrame(p); }, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P, pic, 1);
}

}  // namespace

BENCHMARK(BM_ToBgrx)->Arg(0)->Arg(1)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
// DenseRange runs the row-converter limits 0, 1 and 2.
BENCHMARK(BM_ShownPicture)->DenseRange(0, 2)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XvidRgb24)->Arg(0)->Arg(1)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotRgb24)->Arg(0)->Arg(1)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgb565)->Arg(0)->Arg(1)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uyvy)->Arg(0)->Arg(1)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
// The product gives eight cases: two sizes by four kinds of work.
BENCHMARK(BM_FrameProcessor)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
