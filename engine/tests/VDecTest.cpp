#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "ChannelOwner.h"
#include "ClipEncoder.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"
#include "VDECH264.h"

namespace {

// One picture, packed (pitches width and (width + 1) / 2).
struct Picture {
    int width = 0;
    int height = 0;
    uint64_t time = 0;
    std::vector<uint8_t> y, u, v;

    int FrameNumber() const {
        return SyntheticPicture::ReadFrameNumber(y.data(), width, width, height);
    }
};

Picture Pack(int width, int height, const uint8_t* y, int yPitch, const uint8_t* u,
             const uint8_t* v, int uvPitch, uint64_t time) {
    Picture p;
    p.width = width;
    p.height = height;
    p.time = time;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int r = 0; r < height; ++r)
        p.y.insert(p.y.end(), y + r * yPitch, y + r * yPitch + width);
    for (int r = 0; r < ch; ++r) {
        p.u.insert(p.u.end(), u + r * uvPitch, u + r * uvPitch + cw);
        p.v.insert(p.v.end(), v + r * uvPitch, v + r * uvPitch + cw);
    }
    return p;
}

// libavcodec's own decoder with its default settings, drained at the end: the reference
// every picture of ours is held against.
std::vector<Picture> ReferenceDecode(const VideoClip& clip) {
    std::vector<Picture> out;
    const AVCodec* codec = avcodec_find_decoder(
        clip.spec.codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0) {
            EXPECT_EQ(frame->format, AV_PIX_FMT_YUV420P);
            out.push_back(Pack(frame->width, frame->height, frame->data[0], frame->linesize[0],
                               frame->data[1], frame->data[2], frame->linesize[1],
                               static_cast<uint64_t>(frame->pts)));
            av_frame_unref(frame);
        }
    };
    for (const AccessUnit& unit : clip.units) {
        av_new_packet(packet, static_cast<int>(unit.data.size()));
        std::memcpy(packet->data, unit.data.data(), unit.data.size());
        packet->pts = unit.ptsUs;
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// The pictures handed to the decode callback, and the pitches they came with.
struct Collector {
    std::vector<Picture> pictures;
    bool packedPitches = true;
    const uint8_t* lastY = nullptr;
    const uint8_t* lastU = nullptr;
    const uint8_t* lastV = nullptr;

    static void CallBack(unsigned char* y, int yPitch, unsigned char* u, unsigned char* v,
                         int uvPitch, int width, int height, uint32_t timeLow, uint32_t timeHigh,
                         int reserved, void* user) {
        auto* self = static_cast<Collector*>(user);
        if (yPitch != width || uvPitch != (width + 1) / 2 || reserved != 0)
            self->packedPitches = false;
        self->pictures.push_back(Pack(width, height, y, yPitch, u, v, uvPitch,
                                      (static_cast<uint64_t>(timeHigh) << 32) | timeLow));
        self->lastY = y;
        self->lastU = u;
        self->lastV = v;
    }
};

class CountingOwner : public CChannelOwner {
public:
    int sizePosts = 0;
    void PostInitDraw() override { ++sizePosts; }
    void CreateAudioDecoderByFrame(const uint8_t*, uint32_t) override {}
};

std::shared_ptr<const VideoClip> Clip(const ClipSpec& spec) {
    std::string error;
    auto clip = ClipEncoder::Get(spec, &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// Feeds units [first, end) with their own types and times; returns the count of nonzero
// results.
int Feed(CVDECH264* dec, const VideoClip& clip, size_t first, size_t end) {
    int presented = 0;
    for (size_t i = first; i < end && i < clip.units.size(); ++i) {
        const AccessUnit& unit = clip.units[i];
        const auto t = static_cast<uint64_t>(unit.ptsUs);
        if (dec->Decode(unit.key ? 0 : 1, unit.data.data(), static_cast<int>(unit.data.size()),
                        static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32)))
            ++presented;
    }
    return presented;
}

void ExpectSamePicture(const Picture& got, const Picture& want, size_t index) {
    ASSERT_EQ(got.width, want.width) << "picture " << index;
    ASSERT_EQ(got.height, want.height) << "picture " << index;
    EXPECT_EQ(got.time, want.time) << "picture " << index;
    EXPECT_TRUE(got.y == want.y) << "Y differs in picture " << index;
    EXPECT_TRUE(got.u == want.u) << "U differs in picture " << index;
    EXPECT_TRUE(got.v == want.v) << "V differs in picture " << index;
}

struct DecodeCase {
    const char* name;
    VideoCodec codec;
    int width, height;
    int changeAt, changedWidth, changedHeight;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class VDecClipTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(VDecClipTest, EveryPictureMatchesLibavcodec) {
    const DecodeCase& c = GetParam();
    ClipSpec spec;
    spec.codec = c.codec;
    spec.width = c.width;
    spec.height = c.height;
    spec.frameCount = 30;
    spec.gop = 10;
    spec.changeAtFrame = c.changeAt;
    spec.changedWidth = c.changedWidth;
    spec.changedHeight = c.changedHeight;
    auto clip = Clip(spec);
    ASSERT_TRUE(clip);
    const std::vector<Picture> reference = ReferenceDecode(*clip);
    ASSERT_EQ(reference.size(), clip->units.size());

    CVDECH264 dec;
    dec.SetHevc(c.codec == VideoCodec::HEVC);
    CountingOwner owner;
    Collector got;
    dec.SetOwner(&owner);
    dec.SetCallBack(&Collector::CallBack, &got);
    ASSERT_EQ(dec.Open(0), 1);

    // Each packet gives its picture at once.
    for (size_t i = 0; i < clip->units.size(); ++i) {
        ASSERT_EQ(Feed(&dec, *clip, i, i + 1), 1) << "no picture for packet " << i;
        int w = 0, h = 0;
        dec.GetPictureSize(&w, &h);
        EXPECT_EQ(w, clip->units[i].width);
        EXPECT_EQ(h, clip->units[i].height);
    }
    ASSERT_EQ(got.pictures.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        ExpectSamePicture(got.pictures[i], reference[i], i);
        EXPECT_EQ(got.pictures[i].FrameNumber(), static_cast<int>(i));
    }
    EXPECT_TRUE(got.packedPitches);
    EXPECT_EQ(owner.sizePosts, c.changeAt >= 0 ? 2 : 1);

    // The copy the callback was handed is the decoder's own copy of the last picture.
    const Picture& last = reference.back();
    EXPECT_EQ(std::memcmp(got.lastY, last.y.data(), last.y.size()), 0);
    EXPECT_EQ(std::memcmp(got.lastU, last.u.data(), last.u.size()), 0);
    EXPECT_EQ(std::memcmp(got.lastV, last.v.data(), last.v.size()), 0);
    EXPECT_TRUE(dec.HasPicture());
}

INSTANTIATE_TEST_SUITE_P(
    Clips, VDecClipTest,
    ::testing::Values(DecodeCase{"H264_QCIF", VideoCodec::H264, 176, 144, -1, 0, 0},
                      DecodeCase{"HEVC_QCIF", VideoCodec::HEVC, 176, 144, -1, 0, 0},
                      // 178 is no multiple of the decoder's row alignment: pitch > width.
                      DecodeCase{"H264_Width178", VideoCodec::H264, 178, 144, -1, 0, 0},
                      DecodeCase{"H264_SizeChange", VideoCodec::H264, 176, 144, 20, 352, 288},
                      DecodeCase{"HEVC_SizeChange", VideoCodec::HEVC, 352, 288, 10, 176, 144}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Two seconds of QCIF H.264, a key frame every 20 frames, into a decoder whose pictures and
// size messages are collected.
class VDecTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClipSpec spec;
        spec.frameCount = 40;
        spec.gop = 20;
        clip = Clip(spec);
        ASSERT_TRUE(clip);
        ASSERT_TRUE(clip->units[0].key && clip->units[20].key && !clip->units[14].key);
        dec.SetOwner(&owner);
        dec.SetCallBack(&Collector::CallBack, &got);
    }

    std::shared_ptr<const VideoClip> clip;
    CVDECH264 dec;
    CountingOwner owner;
    Collector got;
};

TEST_F(VDecTest, NothingIsDecodedBeforeTheFirstKeyFrame) {
    EXPECT_EQ(Feed(&dec, *clip, 3, 20), 0);
    EXPECT_FALSE(dec.HasPicture());
    EXPECT_EQ(owner.sizePosts, 0);
    int w = -1, h = -1;
    dec.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Feed(&dec, *clip, 20, 40), 20);
    ASSERT_EQ(got.pictures.size(), 20u);
    EXPECT_EQ(got.pictures.front().FrameNumber(), 20);
    EXPECT_EQ(got.pictures.back().FrameNumber(), 39);
}

TEST_F(VDecTest, FlushWaitsForTheNextKeyFrame) {
    EXPECT_EQ(Feed(&dec, *clip, 0, 8), 8);
    dec.Flush();
    // A jump into the middle of a group: its frames lack their references.
    EXPECT_EQ(Feed(&dec, *clip, 14, 20), 0);
    EXPECT_EQ(Feed(&dec, *clip, 20, 25), 5);
    ASSERT_EQ(got.pictures.size(), 13u);
    EXPECT_EQ(got.pictures[8].FrameNumber(), 20);
}

TEST_F(VDecTest, HardwareSwitchWithoutDeviceGivesTheSamePictures) {
    Feed(&dec, *clip, 0, clip->units.size());
    Collector hard;
    {
        CVDEC::SetDxva2Switch(1);
        CVDECH264 hw;
        CVDEC::SetDxva2Switch(0);  // read when the decoder is made
        hw.SetCallBack(&Collector::CallBack, &hard);
        Feed(&hw, *clip, 0, clip->units.size());
        // No VA-API device on a test machine: the decoder runs in software.
        if (hw.IsHardwareDecoding())
            GTEST_SKIP() << "a VA-API device is present";
    }
    ASSERT_EQ(got.pictures.size(), clip->units.size());
    ASSERT_EQ(hard.pictures.size(), got.pictures.size());
    for (size_t i = 0; i < got.pictures.size(); ++i)
        ExpectSamePicture(hard.pictures[i], got.pictures[i], i);
}

TEST_F(VDecTest, DamagedPacketsFailCleanlyAndDecodingRecovers) {
    const std::vector<uint8_t>& key = clip->units[0].data;
    std::vector<std::vector<uint8_t>> damaged;
    damaged.push_back({});            // empty
    damaged.push_back({0, 0, 0, 1});  // a lone start code
    damaged.push_back(std::vector<uint8_t>(key.begin(), key.begin() + key.size() / 3));
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    damaged.push_back(noise);
    std::vector<uint8_t> flipped = key;
    for (size_t i = 40; i < flipped.size(); i += 7)
        flipped[i] ^= 0x5A;
    damaged.push_back(flipped);
    damaged.push_back(std::vector<uint8_t>(2048, 0xFF));

    for (const auto& bytes : damaged) {
        for (int type : {0, 1}) {
            const size_t before = got.pictures.size();
            if (dec.Decode(type, bytes.empty() ? nullptr : bytes.data(),
                           static_cast<int>(bytes.size()), 0, 0)) {
                // A concealed picture must still be a whole one of a real size.
                ASSERT_EQ(got.pictures.size(), before + 1);
                EXPECT_GT(got.pictures.back().width, 0);
            }
        }
    }
    EXPECT_EQ(dec.Decode(0, key.data(), -5, 0, 0), 0);
    EXPECT_EQ(dec.Decode(0, nullptr, 100, 0, 0), 0);
    // A good key frame after the damage decodes again.
    got.pictures.clear();
    dec.Flush();
    EXPECT_EQ(Feed(&dec, *clip, 20, 30), 10);
    ASSERT_EQ(got.pictures.size(), 10u);
    EXPECT_EQ(got.pictures.front().FrameNumber(), 20);
}

TEST_F(VDecTest, CloseAndReopenDecodesAgain) {
    EXPECT_EQ(Feed(&dec, *clip, 0, 5), 5);
    EXPECT_EQ(dec.Close(), 1);
    // Decode opens the codec again on its own.
    EXPECT_EQ(Feed(&dec, *clip, 20, 25), 5);
    EXPECT_EQ(got.pictures.back().FrameNumber(), 24);
}

// Polls `done` until it holds, for at most ten seconds of real time.
void WaitFor(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
}

// The frame number of a 24-bit BMP capture (bottom-up rows), read from its green samples,
// which follow the luma of the black and white cells; -1 when unreadable.
int CapturedFrameNumber(const std::string& path, int width, int height) {
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (bytes.size() < 54 + row * height)
        return -1;
    std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r) {
        const uint8_t* src = bytes.data() + 54 + row * static_cast<size_t>(height - 1 - r);
        for (int c = 0; c < width; ++c)
            luma[static_cast<size_t>(r) * width + c] = src[3 * c + 1];
    }
    return SyntheticPicture::ReadFrameNumber(luma.data(), width, width, height);
}

// Without a decode callback no packed copy is made per picture: the last picture is held
// by reference, and a capture still gets the last one shown, however many came before.
TEST(VDecHeldPicture, ACaptureAfterThousandsOfPicturesHoldsTheLastOne) {
    ClipSpec spec;
    spec.frameCount = 2000;
    spec.gop = 50;
    std::string error;
    auto clip = ClipEncoder::Get(spec, &error);
    ASSERT_TRUE(clip) << error;
    CVDECH264 dec;
    ASSERT_EQ(dec.Open(0), 1);
    EXPECT_EQ(Feed(&dec, *clip, 0, clip->units.size()), 2000);
    testsupport::TempDir dir;
    const std::string path = dir.file("last.bmp");
    ASSERT_EQ(dec.CaptureBMP(path.c_str()), 1);
    EXPECT_EQ(CapturedFrameNumber(path, spec.width, spec.height), 1999);
    // The picture outlives the codec.
    dec.Close();
    ASSERT_EQ(dec.CaptureBMP(path.c_str()), 1);
    EXPECT_EQ(CapturedFrameNumber(path, spec.width, spec.height), 1999);
}

// Captures on another thread while pictures come: each reads a whole picture that the
// decoder does not reuse under it (checked by the sanitizers), in the order shown.
TEST(VDecHeldPicture, CapturesWhileDecodingReadWholePictures) {
    ClipSpec spec;
    spec.frameCount = 300;
    spec.gop = 25;
    std::string error;
    auto clip = ClipEncoder::Get(spec, &error);
    ASSERT_TRUE(clip) << error;
    CVDECH264 dec;
    ASSERT_EQ(dec.Open(0), 1);
    EXPECT_EQ(Feed(&dec, *clip, 0, 1), 1);
    testsupport::TempDir dir;
    std::atomic<bool> done{false};
    std::atomic<int> captures{0};
    std::vector<int> seen;
    std::thread capturer([&] {
        const std::string path = dir.file("shot.bmp");
        while (!done.load()) {
            if (dec.CaptureBMP(path.c_str()) == 1)
                seen.push_back(CapturedFrameNumber(path, spec.width, spec.height));
            captures.fetch_add(1);
        }
    });
    for (size_t i = 1; i < clip->units.size(); i += 20) {
        Feed(&dec, *clip, i, i + 20);
        // However busy the machine, captures fall between the pictures.
        const int before = captures.load();
        WaitFor([&] { return captures.load() > before; });
    }
    done.store(true);
    capturer.join();
    ASSERT_FALSE(seen.empty());
    for (size_t i = 0; i < seen.size(); ++i) {
        ASSERT_GE(seen[i], 0) << "capture " << i << " holds no whole picture";
        if (i > 0) {
            EXPECT_GE(seen[i], seen[i - 1]);
        }
    }
}

}  // namespace
