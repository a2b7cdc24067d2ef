/*
 * Tests the defaults that CRecFile gives a recording whose own operations all fail, and the
 * watermark helpers. BareRecFile answers every file operation with a fixed code and never opens a
 * file, so whatever the getters return comes from the base class alone. The watermark cases stamp
 * frames, then check them at the same length and at other lengths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RecFile.h"
#include "WaterMark.h"

namespace {

// A recording object with no file: the base operations only.
class BareRecFile : public CRecFile {
public:
    // Each override returns a constant, so a test never reaches a real file.
    int Open(const char*, int, const PasswordEntry*, int, int) override { return 1; }
    int Close() override { return 0; }
    int SeekBegin() override { return 1; }
    int ReadFrame(AVFrameRecord*, AVFrameRecord*) override { return 1; }
    int SeekIFrame(uint32_t, uint32_t, int) override { return 1; }
    int BackwardIFrame(AVFrameRecord*, AVFrameRecord*) override { return 1; }
    int ForwardIFrame(AVFrameRecord*, AVFrameRecord*) override { return 1; }
};

TEST(RecFileTest, DefaultsAreSilentPcmAndTwentyFiveFrames) {
    BareRecFile f;
    AVWaveFormat wf{};
    int frameBytes = 0, type = 99, sub = 0;
    EXPECT_EQ(f.GetWaveFormat(&wf, &frameBytes, &type, &sub), 0);
    EXPECT_EQ(wf.formatTag, 1);
    EXPECT_EQ(wf.channels, 1);
    // 8000 samples per second of mono 16-bit audio make a block align of 2 and 16000 bytes per
    // second.
    EXPECT_EQ(wf.samplesPerSec, 8000u);
    EXPECT_EQ(wf.avgBytesPerSec, 16000u);
    EXPECT_EQ(wf.blockAlign, 2);
    EXPECT_EQ(frameBytes, 1280);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(sub, 1);
    PlayInfo info;
    // Filling the record with 0xAB first shows that GetFileInfo writes frameRate and durationMs
    // rather than leaving them alone.
    std::memset(&info, 0xAB, sizeof(info));
    f.GetFileInfo(&info);
    EXPECT_EQ(info.frameRate, 25);
    EXPECT_EQ(info.durationMs, 0);
}

// The expected block align is channels times bytes per sample, and the byte rate is sample rate
// times align: 2 × 16/8 = 4 and 4 × 44100 = 176400. The table expects 8192 frame bytes for type 4
// and 1280 for the other types listed.
TEST(RecFileTest, SetWaveFormatTable) {
    struct Case {
        int type, channels, rate, bits;
        uint16_t wantChannels;
        uint32_t wantRate;
        uint16_t wantAlign, wantBits;
        uint32_t wantAvg;
        int wantFrameBytes;
    } cases[] = {
        {-1, 2, 44100, 16, 2, 44100, 4, 16, 176400, 1280},
        {4, 2, 48000, 16, 2, 48000, 4, 16, 192000, 8192},
        {5, 1, 8000, 8, 1, 8000, 1, 8, 8000, 1280},
        // an unusable sample width falls back to 8 kHz mono 16-bit; type and frame bytes stay
        {4, 2, 48000, 24, 1, 8000, 2, 16, 16000, 8192},
        {6, 3, 11025, 0, 1, 8000, 2, 16, 16000, 1280},
    };
    for (const Case& c : cases) {
        BareRecFile f;
        f.SetWaveFormat(c.type, c.channels, c.rate, c.bits);
        AVWaveFormat wf{};
        int frameBytes = 0, type = 0, sub = 0;
        f.GetWaveFormat(&wf, &frameBytes, &type, &sub);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(wf.channels, c.wantChannels) << c.bits;
        EXPECT_EQ(wf.samplesPerSec, c.wantRate) << c.bits;
        EXPECT_EQ(wf.blockAlign, c.wantAlign) << c.bits;
        EXPECT_EQ(wf.bitsPerSample, c.wantBits) << c.bits;
        EXPECT_EQ(wf.avgBytesPerSec, c.wantAvg) << c.bits;
        EXPECT_EQ(wf.extraSize, 0);
        EXPECT_EQ(frameBytes, c.wantFrameBytes) << c.bits;
    }
}

TEST(RecFileTest, TextRecordsAreCopiedEvenWhenNotValid) {
    BareRecFile f;
    TerminalInfo t;
    // The 0x5A fill shows that both getters clear the text, watermark and count fields even though
    // they return 1.
    std::memset(&t, 0x5A, sizeof(t));
    AVIOName n;
    std::memset(&n, 0x5A, sizeof(n));
    EXPECT_EQ(f.GetTerminalInfo(&t), 1);
    EXPECT_EQ(f.GetIOName(&n), 1);
    EXPECT_EQ(t.text1[0], 0);
    EXPECT_EQ(t.waterMark, 0);
    EXPECT_EQ(n.count, 0);
}

TEST(WaterMarkTest, TagPlusLengthMinusFour) {
    struct Case {
        std::vector<uint8_t> frame;
        bool stamp;
        int result;
    } cases[] = {
        {std::vector<uint8_t>(100, 0x11), true, 0},
        {std::vector<uint8_t>(4, 0), true, 0},
        {std::vector<uint8_t>(100, 0x11), false, 1},
        {std::vector<uint8_t>(3, 0), false, 1},
        {{}, false, 1},
    };
    for (auto& c : cases) {
        if (c.stamp) {
            // A 4-byte frame is stamped with an offset of zero, so its stored word is the tag
            // itself.
            ASSERT_TRUE(StampRecorderWaterMark(c.frame.data(), c.frame.size()));
        }
        EXPECT_EQ(CheckRecorderWaterMark(c.frame.empty() ? nullptr : c.frame.data(),
                                         static_cast<uint32_t>(c.frame.size())),
                  c.result)
            << c.frame.size();
    }
    // A stamped frame checked with another length is no longer marked.
    std::vector<uint8_t> frame(64, 0);
    // Stamping as 60 bytes writes bytes 56 to 59. A check at 64 reads bytes 60 to 63, which are
    // still zero.
    StampRecorderWaterMark(frame.data(), 60);
    EXPECT_EQ(CheckRecorderWaterMark(frame.data(), 60), 0);
    EXPECT_EQ(CheckRecorderWaterMark(frame.data(), 64), 1);
    // A zero byte inside the tag never matches.
    uint8_t zero[8] = {0};
    EXPECT_EQ(CheckRecorderWaterMark(zero, 8), 1);
}

}  // namespace
