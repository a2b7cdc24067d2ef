// The right picture on streams as cameras and phones write them: B-frames (decode order is
// not display order), key frames far apart, full range, 4:2:2 and 10-bit, in MP4 (which
// carries presentation times and an edit list) and in the AVI family (a time per frame in
// decode order). Every picture the engine shows is compared with libavcodec's own decode of
// the same frame.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AVFileMgr.h"
#include "AVShow.h"
#include "AspenWriter.h"
#include "ClipEncoder.h"
#include "Mp4Writer.h"
#include "MulPlay.h"
#include "PlayFixture.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

using testsupport::TempDir;

namespace {

constexpr int kFps = 25;
constexpr uint64_t kPeriodUs = 1000000 / kFps;
// A picture of the right frame decoded right scores far above this against libavcodec's; a
// neighbouring frame, a picture decoded against missing references or one shown with the
// wrong range scores below it.
constexpr double kSamePicturePsnr = 38.0;

struct StreamCase {
    const char* name;
    VideoCodec codec;
    bool mp4;  // else the AVI family
    int seconds;
    int gop;  // frames
    PixelLayout layout;
    bool fullRange;
    bool bt709;
    std::vector<int> seekTargetsMs;
    // MP4 in movie fragments, whose runs carry the pictures' composition offsets: without an
    // edit list, a stream that reorders frames presents its pictures late by its decode delay.
    bool fragmented = false;
};

// Test lists show a case by its name.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

ClipSpec ClipOf(const StreamCase& c) {
    ClipSpec spec;
    spec.codec = c.codec;
    spec.width = 320;
    spec.height = 240;
    spec.fps = kFps;
    spec.frameCount = c.seconds * kFps;
    spec.gop = c.gop;
    spec.crf = 18;
    spec.usualSettings = true;
    spec.layout = c.layout;
    spec.fullRange = c.fullRange;
    spec.bt709 = c.bt709;
    return spec;
}

using Bgr = std::vector<uint8_t>;

// libavcodec's own decode of a clip, each picture as 24-bit BGR in the colours its stream
// is flagged with, by frame number.
class Reference {
public:
    explicit Reference(const VideoClip& clip) {
        const AVCodec* codec = avcodec_find_decoder(
            clip.spec.codec == VideoCodec::HEVC ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto receive = [&] {
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                m_pictures.push_back(ToBgr(frame));
                av_frame_unref(frame);
            }
        };
        for (const AccessUnit& au : clip.units) {
            av_new_packet(packet, static_cast<int>(au.data.size()));
            std::memcpy(packet->data, au.data.data(), au.data.size());
            avcodec_send_packet(ctx, packet);
            av_packet_unref(packet);
            receive();
        }
        avcodec_send_packet(ctx, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }

    // Pictures come out in display order, which is frame-number order.
    const Bgr* Picture(int frame) const {
        return frame >= 0 && frame < static_cast<int>(m_pictures.size()) ? &m_pictures[frame]
                                                                         : nullptr;
    }
    size_t Count() const { return m_pictures.size(); }

    static Bgr ToBgr(const AVFrame* f) {
        SwsContext* sws =
            sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                           f->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        const int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        const bool full = f->color_range == AVCOL_RANGE_JPEG;
        sws_setColorspaceDetails(sws, sws_getCoefficients(space), full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        Bgr bgr(static_cast<size_t>(f->width) * f->height * 3);
        uint8_t* dst[4] = {bgr.data(), nullptr, nullptr, nullptr};
        int pitch[4] = {f->width * 3, 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, pitch);
        sws_freeContext(sws);
        return bgr;
    }

private:
    std::vector<Bgr> m_pictures;
};

// What the engine showed: each picture from the decode callback (the engine's planes, in
// the BT.601 limited-range colours it hands on), its frame number and its time.
struct Shown {
    int frame = -1;
    uint64_t time = 0;
    Bgr bgr;
};

class ShownLog {
public:
    static void OnDecoded(int32_t, uint8_t* y, int32_t yPitch, uint8_t* u, uint8_t* v,
                          int32_t uvPitch, int32_t width, int32_t height, uint32_t timeLow,
                          uint32_t timeHigh, int32_t, void* user) {
        Shown s;
        s.frame = SyntheticPicture::ReadFrameNumber(y, yPitch, width, height);
        s.time = static_cast<uint64_t>(timeHigh) << 32 | timeLow;
        SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height,
                                         AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        s.bgr.resize(static_cast<size_t>(width) * height * 3);
        const uint8_t* src[4] = {y, u, v, nullptr};
        int srcPitch[4] = {yPitch, uvPitch, uvPitch, 0};
        uint8_t* dst[4] = {s.bgr.data(), nullptr, nullptr, nullptr};
        int dstPitch[4] = {width * 3, 0, 0, 0};
        sws_scale(sws, src, srcPitch, 0, height, dst, dstPitch);
        sws_freeContext(sws);
        auto* self = static_cast<ShownLog*>(user);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_shown.push_back(std::move(s));
    }

    std::vector<Shown> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Shown> out;
        out.swap(m_shown);
        return out;
    }
    std::vector<int> Frames() {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<int> frames;
        for (const Shown& s : m_shown)
            frames.push_back(s.frame);
        return frames;
    }
    bool Last(Shown* out) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_shown.empty())
            return false;
        *out = m_shown.back();
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<Shown> m_shown;
};

class StreamPictures : public ::testing::TestWithParam<StreamCase> {
protected:
    static void SetUpTestSuite() {
        CAVFileMgr::GetInstance()->LoadPlugins(testsupport::BinDir());
        _AVSHOW_Initialize();
        ClipEncoder::QuietCodecLogs();
    }
    static void TearDownTestSuite() { CAVFileMgr::ReleaseInstance(); }

    void SetUp() override {
        const StreamCase& c = GetParam();
        std::string error;
        m_clip = ClipEncoder::Get(ClipOf(c), &error);
        ASSERT_TRUE(m_clip) << error;
        m_reference = std::make_unique<Reference>(*m_clip);
        ASSERT_EQ(m_reference->Count(), m_clip->units.size());
        for (const AccessUnit& au : m_clip->units) {
            if (au.key)
                m_keys.push_back(au.frameNumber);
        }
        std::sort(m_keys.begin(), m_keys.end());

        m_windows = std::make_unique<TestWindows>(1, 320, 240);
        if (!m_windows->Ok())
            GTEST_SKIP() << "no X display";
        std::string path;
        const char* plugin = nullptr;
        if (c.mp4) {
            path = m_dir.file("CH01_20240502_140830.mp4");
            mp4rec::Mp4RecordingPlan plan;
            plan.video = ClipOf(c);
            plan.withAudio = false;
            plan.creationTime = 1714658910;
            plan.fragmented = c.fragmented;
            mp4rec::Mp4WrittenRecording written;
            ASSERT_TRUE(mp4rec::WriteMp4Recording(path, plan, &written, &error)) << error;
            // When the file presents its pictures, from the times the writer put in it.
            for (const mp4rec::Mp4WrittenSample& sample : written.video) {
                if (sample.frameNumber == 0)
                    m_lateUs = static_cast<uint64_t>(sample.timeUs);
            }
            plugin = "libsorvat_mp4.so";
        } else {
            path = m_dir.file("CH01.avi");
            AspenRecording rec;
            rec.video = m_clip;
            rec.audio = AspenAudio::None;
            ASSERT_TRUE(AspenWriter::Write(path, rec, nullptr, &error)) << error;
            plugin = "libsorvat_aspen.so";
        }
        ASSERT_NE(CAVFileMgr::GetInstance()->Find(plugin), nullptr) << plugin << " not built";
        char paths[1][AV_PATH_SIZE] = {};
        std::strncpy(paths[0], path.c_str(), AV_PATH_SIZE - 1);
        const int32_t number = 0;
        ASSERT_EQ(m_player.Open(plugin, paths, &number, m_windows->Ids().data(), 1, nullptr, 0, 1),
                  0);
        m_player.SetDecCallBack(&m_log, &ShownLog::OnDecoded);
    }

    void TearDown() override { m_player.Close(); }

    int FrameCount() const { return static_cast<int>(m_clip->units.size()); }
    // The last key frame at or before frame `frame`.
    int KeyAtOrBefore(int frame) const {
        int key = -1;
        for (int k : m_keys) {
            if (k <= frame)
                key = k;
        }
        return key;
    }
    // Frame number of the picture at or before a time, from the start.
    int FrameAt(uint64_t us) const {
        return us < m_lateUs ? 0 : static_cast<int>((us - m_lateUs) / kPeriodUs);
    }
    // The time the file presents picture `frame` at.
    uint64_t TimeOf(int frame) const { return static_cast<uint64_t>(frame) * kPeriodUs + m_lateUs; }

    // Each picture must be the frame it says it is, decoded right, at its own time.
    void ExpectRight(const Shown& s, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_GE(s.frame, 0) << "no frame number readable: a garbled picture";
        EXPECT_EQ(s.time, TimeOf(s.frame))
            << "frame " << s.frame << " carries another frame's time";
        const Bgr* ref = m_reference->Picture(s.frame);
        ASSERT_NE(ref, nullptr);
        EXPECT_GT(Psnr(s.bgr, *ref), kSamePicturePsnr) << "frame " << s.frame;
    }
    void ExpectAllRight(const std::vector<Shown>& shown, const char* what) {
        for (const Shown& s : shown)
            ExpectRight(s, what);
    }

    // Moves the ticks once the clock runs and waits until it took them (or the end stopped
    // it).
    bool Tick(uint32_t ms, const PlayLog* ends = nullptr) {
        if (!WaitUntil([&] { return m_player.StartWait() == 0 || m_player.IsPaused(); }))
            return false;
        const uint64_t before = m_player.Clock();
        m_ticks.Advance(ms);
        return WaitUntil([&] { return m_player.Clock() != before || (ends && ends->Ends() > 0); });
    }
    // Waits until the picture at `frame` or a later one was shown.
    bool WaitFrame(int frame) {
        return WaitUntil([&] {
            Shown s;
            return m_log.Last(&s) && s.frame >= frame;
        });
    }

    TempDir m_dir;
    std::shared_ptr<const VideoClip> m_clip;
    std::unique_ptr<Reference> m_reference;
    std::vector<int> m_keys;
    std::unique_ptr<TestWindows> m_windows;
    ManualTicks m_ticks;
    ShownLog m_log;
    CMulPlay m_player;
    // The first picture's presentation time: 0 but for fragments without an edit list.
    uint64_t m_lateUs = 0;
};

TEST_P(StreamPictures, StoppedSeekShowsTheKeyFrameAtOrBeforeTheTarget) {
    for (int target : GetParam().seekTargetsMs) {
        SCOPED_TRACE("target " + std::to_string(target));
        m_player.SetPlayTime(target);
        const std::vector<Shown> shown = m_log.Take();
        ASSERT_EQ(shown.size(), 1u) << "one new picture for each seek";
        EXPECT_EQ(shown[0].frame, KeyAtOrBefore(FrameAt(target * 1000ull)));
        ExpectRight(shown[0], "stopped seek");
        EXPECT_EQ(m_player.GetPlayTime(), target);
    }
}

TEST_P(StreamPictures, PausedSeekEndsOnThePictureDueAtTheTarget) {
    m_player.Play();
    m_player.Pause(1);
    for (int target : GetParam().seekTargetsMs) {
        SCOPED_TRACE("target " + std::to_string(target));
        m_log.Take();
        m_player.SetPlayTime(target);
        // Shown a little early, as in play: the same picture for every stream.
        const int due = FrameAt(target * 1000ull + CPlayer::EarlyUs(kPeriodUs));
        ASSERT_TRUE(WaitFrame(due));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const std::vector<Shown> shown = m_log.Take();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().frame, due);
        EXPECT_EQ(shown.front().frame, FrameAt(target * 1000ull)) << "the picture at the target";
        ExpectAllRight(shown, "paused seek");
        EXPECT_EQ(m_player.GetPlayTime(), target);
    }
}

TEST_P(StreamPictures, PlayingSeekGoesOnFromTheTarget) {
    m_player.Play();
    for (int target : GetParam().seekTargetsMs) {
        SCOPED_TRACE("target " + std::to_string(target));
        m_player.SetPlayTime(target);
        const int first = FrameAt(target * 1000ull);
        // The picture at the target comes before the clock moves on; a busy machine that
        // took longer to decode up to it would otherwise find the next one due already.
        ASSERT_TRUE(WaitFrame(first)) << "the picture at the target was not shown";
        // In step: each tick waits for the picture it made due, so none is late.
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(Tick(20));
            ASSERT_TRUE(WaitFrame(FrameAt(m_player.Clock() + CPlayer::EarlyUs(kPeriodUs))));
        }
        const std::vector<Shown> shown = m_log.Take();
        ASSERT_FALSE(shown.empty());
        size_t at = 0;
        while (at < shown.size() && shown[at].frame != first)
            ++at;
        ASSERT_LT(at, shown.size()) << "the picture at the target was not shown";
        for (size_t i = at + 1; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].frame, shown[i - 1].frame + 1) << "every picture in order";
        ExpectAllRight(std::vector<Shown>(shown.begin() + static_cast<long>(at), shown.end()),
                       "playing seek");
    }
}

TEST_P(StreamPictures, StepsShowEveryPictureInDisplayOrder) {
    m_player.PlayFirstFrame();
    std::vector<Shown> shown = m_log.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].frame, 0);
    for (int frame = 1; frame <= 12; ++frame) {
        ASSERT_EQ(m_player.PlayOneFrame(0, 0), 0) << "step to frame " << frame;
        shown = m_log.Take();
        ASSERT_EQ(shown.size(), 1u) << "step to frame " << frame;
        EXPECT_EQ(shown[0].frame, frame);
        ExpectRight(shown[0], "step forward");
        EXPECT_EQ(m_player.GetPlayTime(), static_cast<int32_t>(TimeOf(frame) / 1000))
            << "the clock follows the picture";
    }
    // Back to the picture before, decoded again from the key frame before it, then on.
    ASSERT_EQ(m_player.PlayOneFrame(1, 0), 0);
    shown = m_log.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].frame, 11);
    ExpectRight(shown[0], "step back");
    ASSERT_EQ(m_player.PlayOneFrame(0, 0), 0);
    shown = m_log.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].frame, 12);
    ExpectRight(shown[0], "step after a step back");
    // Back by key frames: the key frame before the picture.
    ASSERT_EQ(m_player.PlayOneFrame(1, 1), 0);
    shown = m_log.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].frame, KeyAtOrBefore(11));

    // From a stopped seek: the picture after the key frame shown.
    const int target = GetParam().seekTargetsMs.front();
    m_player.SetPlayTime(target);
    const int key = KeyAtOrBefore(FrameAt(target * 1000ull));
    m_log.Take();
    ASSERT_EQ(m_player.PlayOneFrame(0, 0), 0);
    shown = m_log.Take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].frame, key + 1);
    ExpectRight(shown[0], "step after a seek");

    // The capture holds the picture shown, in its true colours.
    const std::string bmp = m_dir.file("shot.bmp");
    ASSERT_EQ(m_player.WithChannel(0, [&](CPlayer& c) { return c.CaptureBMP(bmp.c_str()); }), 1);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(bmp);
    ASSERT_EQ(bytes.size(), 54u + 320 * 240 * 3);
    Bgr captured(320 * 240 * 3);
    for (int row = 0; row < 240; ++row)  // bottom-up rows
        std::memcpy(captured.data() + static_cast<size_t>(row) * 960,
                    bytes.data() + 54 + static_cast<size_t>(239 - row) * 960, 960);
    EXPECT_GT(Psnr(captured, *m_reference->Picture(key + 1)), kSamePicturePsnr);
}

TEST_P(StreamPictures, PlayToTheEndShowsTheLastPicture) {
    PlayLog ends;
    m_player.SetEndCallBack(&ends, &PlayLog::OnEnd);
    const int last = FrameCount() - 1;
    m_player.SetPlayTime(static_cast<int32_t>(TimeOf(last - 10) / 1000));
    m_player.Play();
    for (int i = 0; i < 60 && ends.Ends() == 0; ++i)
        ASSERT_TRUE(Tick(20, &ends));
    ASSERT_TRUE(WaitUntil([&] { return ends.Ends() > 0; }));
    const std::vector<Shown> shown = m_log.Take();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().frame, last) << "the decoder gave up its last pictures";
    ExpectAllRight(shown, "to the end");
}

TEST_P(StreamPictures, ALeapingClockShowsOnlyWholePictures) {
    m_player.Play();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Tick(20));
    // The clock leaps past frames the channel has queued or read: it skips to the newest
    // due key frame, or decodes without showing up to the picture due.
    for (uint32_t leap : {1700u, 900u, 2300u}) {
        ASSERT_TRUE(Tick(leap));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(Tick(20));
        ASSERT_TRUE(
            WaitFrame(FrameAt(std::min<uint64_t>(m_player.Clock(), TimeOf(FrameCount() - 1)))));
    }
    ExpectAllRight(m_log.Take(), "after leaps");
}

TEST_P(StreamPictures, KeyFramesOnlyAndBackToEveryFrame) {
    m_player.Play();
    // Three times as fast: key frames only, each shown as soon as it is due.
    m_player.SetPlayRate(2);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Tick(20));
    const std::vector<Shown> fast = m_log.Take();
    ExpectAllRight(fast, "key frames only");
    for (const Shown& s : fast) {
        if (s.frame != 0) {
            EXPECT_EQ(KeyAtOrBefore(s.frame), s.frame) << "only key frames at this rate";
        }
    }
    // Back to normal speed: decoding starts again from a key frame and goes on in order.
    m_player.SetPlayRate(0);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(Tick(20));
        ASSERT_TRUE(WaitFrame(FrameAt(m_player.Clock() + CPlayer::EarlyUs(kPeriodUs))));
    }
    const std::vector<Shown> normal = m_log.Take();
    ASSERT_FALSE(normal.empty());
    for (size_t i = 1; i < normal.size(); ++i)
        EXPECT_GT(normal[i].frame, normal[i - 1].frame);
    EXPECT_EQ(normal.back().frame, FrameAt(m_player.Clock() + CPlayer::EarlyUs(kPeriodUs)));
    ExpectAllRight(normal, "normal speed again");
}

const std::vector<StreamCase> kStreams = {
    {"h264_bframes_mp4",
     VideoCodec::H264,
     true,
     4,
     50,
     PixelLayout::kYuv420,
     false,
     false,
     {1500, 2600, 3100}},
    {"h264_bframes_avi",
     VideoCodec::H264,
     false,
     4,
     50,
     PixelLayout::kYuv420,
     false,
     false,
     {1500, 2600, 3100}},
    {"hevc_bframes_mp4",
     VideoCodec::HEVC,
     true,
     4,
     50,
     PixelLayout::kYuv420,
     false,
     false,
     {1500, 2600, 3100}},
    {"h264_keyframes_10s_apart_mp4",
     VideoCodec::H264,
     true,
     12,
     250,
     PixelLayout::kYuv420,
     false,
     false,
     {5500, 9000, 10600}},
    {"h264_keyframes_10s_apart_avi",
     VideoCodec::H264,
     false,
     12,
     250,
     PixelLayout::kYuv420,
     false,
     false,
     {5500, 10600}},
    {"h264_full_range_mp4",
     VideoCodec::H264,
     true,
     3,
     50,
     PixelLayout::kYuv420,
     true,
     false,
     {1500, 2600}},
    {"h264_full_range_bt709_avi",
     VideoCodec::H264,
     false,
     3,
     50,
     PixelLayout::kYuv420,
     true,
     true,
     {1500, 2600}},
    {"h264_422_mp4",
     VideoCodec::H264,
     true,
     3,
     50,
     PixelLayout::kYuv422,
     false,
     false,
     {1500, 2600}},
    {"hevc_10bit_mp4",
     VideoCodec::HEVC,
     true,
     3,
     50,
     PixelLayout::kYuv420TenBit,
     false,
     false,
     {1500, 2600}},
    {"h264_bframes_fragmented_mp4",
     VideoCodec::H264,
     true,
     4,
     50,
     PixelLayout::kYuv420,
     false,
     false,
     {1500, 2600, 3100},
     true},
};

INSTANTIATE_TEST_SUITE_P(Streams, StreamPictures, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
