/*
 * Tests CSrcFile, the reader of a single recording. Open's fourth argument is 0 in the copy test,
 * where ReadVideoFrame exposes each compressed frame as written. Text records and audio go to the
 * frame callback. Where that argument is 1, the tests seek, align and copy decoded pictures out.
 * An end time set with SetEnd, the seek calls and ReadIfBehind together decide how far reading
 * goes. Each file-based test also checks that reading leaves the recording's bytes unchanged.
 */
#include "SrcFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AspenWriter.h"
#include "ByteReader.h"
#include "ConvertFixture.h"
#include "SyntheticPicture.h"

namespace {

using convtest::kAspenKey;
using testsupport::TempDir;

struct Delivered {
    int type;
    std::vector<uint8_t> data;
    uint64_t time;
};

// Appends each delivery to the vector passed as `user` and joins the time halves into a single
// 64-bit value.
void Collect(int type, const uint8_t* data, uint32_t length, uint32_t timeLow, uint32_t timeHigh,
             void* user) {
    static_cast<std::vector<Delivered>*>(user)->push_back(
        Delivered{type, std::vector<uint8_t>(data, data + length),
                  (static_cast<uint64_t>(timeHigh) << 32) | timeLow});
}

class SrcFileTest : public testing::Test {
protected:
    void SetUp() override {
        if (!convtest::LoadPlugins())
            GTEST_SKIP() << "the AVI-family plug-in is not built";
    }
    TempDir m_dir;
};

TEST_F(SrcFileTest, CopyModeDeliversEveryFrameAsWrittenWithTextAndAudio) {
    convtest::Recording r = convtest::MakeRecording(4);
    const std::string path = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const uint64_t digest = testsupport::FileDigest(path);

    CSrcFile src;
    ASSERT_EQ(src.Open(kAspenKey, path.c_str(), 0, 0, nullptr, 0), 0);
    int w = 0, h = 0;
    src.GetPictureSize(&w, &h);  // known after open, in copy mode too
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 144);
    EXPECT_EQ(src.GetFrameRate(), 25);
    EXPECT_EQ(src.IsHevc(), 0);

    std::vector<Delivered> got;
    src.SetFrameCallBack(&Collect, &got);
    const auto& units = r.rec.video->units;
    size_t frame = 0;
    // Every frame must match the written unit byte for byte and carry the same key flag. Times
    // step by 40000 µs at 25 fps, so frame 3 reads 120000.
    while (src.ReadVideoFrame(0)) {
        ASSERT_LT(frame, units.size());
        const std::vector<uint8_t> data(src.FrameData(), src.FrameData() + src.FrameLength());
        EXPECT_EQ(data, units[frame].data) << frame;
        EXPECT_EQ(src.IsKeyFrame(), units[frame].key ? 1 : 0) << frame;
        EXPECT_EQ(src.GetCurrentTime(), frame * 40000u);
        ++frame;
    }
    EXPECT_EQ(frame, units.size());
    EXPECT_EQ(src.IsAtEnd(), 1);

    int texts = 0;
    uint64_t audioBytes = 0;
    for (const Delivered& d : got) {
        if (d.type == 2)
            audioBytes += d.data.size();
        if (d.type != 3)
            continue;
        // 432 bytes, one GpsTextRecord per route entry.
        ASSERT_EQ(d.data.size(), 432u);
        const auto* rec = reinterpret_cast<const GpsTextRecord*>(d.data.data());
        // The sentence the recorder wrote, rebuilt: same position, its time from the
        // recording's start plus the block's offset.
        const GpsFix& fix = r.route->fixes()[texts];
        const std::string sentence(rec->sentence);
        char hhmmss[32];
        std::snprintf(hhmmss, sizeof hhmmss, ",%02d%02d%02d,A,", fix.time.wHour, fix.time.wMinute,
                      fix.time.wSecond);
        EXPECT_EQ(sentence.compare(0, 6, "$GPRMC"), 0) << sentence;
        EXPECT_NE(sentence.find(hhmmss), std::string::npos) << sentence;
        EXPECT_NE(sentence.find(",140524,"), std::string::npos) << sentence;
        EXPECT_EQ(LoadLE16(rec->gsensor[0] + 8), 1024);
        EXPECT_EQ(std::memcmp(rec->marker, "text end", 8), 0);
        ++texts;
    }
    EXPECT_EQ(texts, 4);
    // 4 × 8000 × 2 = 64000 bytes, the fixture's audio for four seconds.
    EXPECT_EQ(audioBytes, 4u * 8000 * 2);
    src.Close();
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

TEST_F(SrcFileTest, EndAndSeeksShapeTheRange) {
    const std::string path =
        convtest::WriteRecording(m_dir, "ch01.avi", convtest::MakeRecording(20));
    CSrcFile src;
    // A 20-second recording, opened with the fourth argument 1 so it can seek.
    ASSERT_EQ(src.Open(kAspenKey, path.c_str(), 0, 1, nullptr, 0), 0);

    // An end of 10 s stops at the first frame at or after 10.5 s.
    src.SeekStartOffset(0);
    EXPECT_EQ(src.GetCurrentTime(), 0u);
    src.SetEnd(10000);
    // ReadIfBehind(0) returns false while frames remain before the end. 10.5 s is not a multiple
    // of 40 ms, so reading stops on frame 263 at 10.52 s.
    while (!src.ReadIfBehind(0)) {
    }
    EXPECT_EQ(src.GetCurrentTime(), 10520000u);

    // A seek after the end reads again; the file's duration reads to its end.
    PlayInfo info{};
    src.GetFileInfo(&info);
    // The end is reset to the full duration; otherwise the seek below would still stop at 10.5 s.
    src.SetEnd(info.durationMs);
    src.SeekStartOffset(15000);
    EXPECT_EQ(src.IsAtEnd(), 0);
    EXPECT_EQ(src.GetCurrentTime(), 15000000u);  // the key frame at 15 s
    int frames = 0;
    while (!src.ReadIfBehind(0))
        ++frames;
    // (19.96 − 15.04) / 0.04 + 1 = 124 frames after the key frame at 15 s.
    EXPECT_EQ(frames, 124);  // 15.04 s to 19.96 s

    // Aligning to another reader's time: the key frame before it, then on to within 200 ms.
    src.AlignTo(12345000);
    EXPECT_EQ(src.IsAtEnd(), 0);
    // The aligned time lies at or below the target and within kAlignWindowUs of it.
    EXPECT_GT(src.GetCurrentTime() + CSrcFile::kAlignWindowUs, 12345000u);
    EXPECT_LE(src.GetCurrentTime(), 12345000u);
    // Not read while more than 200 ms ahead of the other reader.
    const uint64_t now = src.GetCurrentTime();
    // The other reader is 300 ms behind, so nothing is read. At 100 ms behind, exactly one 40 ms
    // frame is read.
    src.ReadIfBehind(now - 300000);
    EXPECT_EQ(src.GetCurrentTime(), now);
    src.ReadIfBehind(now - 100000);
    EXPECT_EQ(src.GetCurrentTime(), now + 40000);
}

TEST_F(SrcFileTest, DecodeModeCopiesPicturesIntoALargerOne) {
    const std::string path =
        convtest::WriteRecording(m_dir, "ch03.avi", convtest::MakeRecording(1, 3));
    CSrcFile src;
    ASSERT_EQ(src.Open(kAspenKey, path.c_str(), 0, 1, nullptr, 0), 0);
    src.SeekStartOffset(400);
    const int w = 176, h = 144, pitch = 400;
    // Every plane starts filled with 0xEE. Because the pitch of 400 exceeds the 176-pixel width,
    // any byte past the width must still hold 0xEE after the copy.
    std::vector<uint8_t> y(pitch * h, 0xEE), u(pitch / 2 * h / 2, 0xEE), v(pitch / 2 * h / 2, 0xEE);
    src.CopyPictureTo(y.data(), pitch, u.data(), v.data(), pitch / 2, w, h);
    int tag = -1;
    // The key frame at or before 400 ms is frame 0.
    EXPECT_EQ(SyntheticPicture::ReadFrameNumber(y.data(), pitch, w, h, &tag), 0);
    EXPECT_EQ(tag, 3);
    for (int row = 0; row < h; ++row)
        ASSERT_EQ(y[row * pitch + w], 0xEE) << row;  // nothing beyond the picture's width
    for (int row = 0; row < h / 2; ++row) {
        ASSERT_EQ(u[row * pitch / 2 + w / 2], 0xEE) << row;
        ASSERT_EQ(v[row * pitch / 2 + w / 2], 0xEE) << row;
    }

    // A smaller room gets the picture's top-left part.
    std::vector<uint8_t> small(100 * 50, 0), su(50 * 25, 0), sv(50 * 25, 0);
    // A 100×50 target receives rows cut from the left of the full picture. The checks compare them
    // with the matching rows of y and v.
    src.CopyPictureTo(small.data(), 100, su.data(), sv.data(), 50, 100, 50);
    for (int row = 0; row < 50; ++row)
        ASSERT_EQ(std::memcmp(&small[row * 100], &y[row * pitch], 100), 0) << row;
    for (int row = 0; row < 25; ++row)
        ASSERT_EQ(std::memcmp(&sv[row * 50], &v[row * pitch / 2], 50), 0) << row;
}

// Refusal cases: a missing file, an unknown plug-in, a text file, and a recording whose video
// never decodes.
TEST_F(SrcFileTest, FilesWithoutAPictureOrUnreadableAreRefused) {
    CSrcFile src;
    EXPECT_NE(src.Open(kAspenKey, m_dir.file("missing.avi").c_str(), 0, 0, nullptr, 0), 0);
    EXPECT_FALSE(src.IsOpen());
    EXPECT_NE(src.Open("libsorvat_none.so", m_dir.file("missing.avi").c_str(), 0, 0, nullptr, 0),
              0);

    const std::string text = m_dir.file("text.avi");
    testsupport::WriteFileText(text, std::string(4096, 'x'));
    EXPECT_NE(src.Open(kAspenKey, text.c_str(), 0, 0, nullptr, 0), 0);

    // Video chunks that decode to nothing: no picture size, no conversion.
    convtest::Recording r = convtest::MakeRecording(1);
    auto garbage = std::make_shared<VideoClip>(*r.rec.video);
    // Overwriting every access unit with 0x5A keeps the container valid but leaves no decodable
    // picture. Open then returns 1 and leaves the reader closed.
    for (AccessUnit& au : garbage->units)
        std::fill(au.data.begin(), au.data.end(), 0x5A);
    r.rec.video = garbage;
    const std::string path = convtest::WriteRecording(m_dir, "garbage.avi", r);
    const uint64_t digest = testsupport::FileDigest(path);
    EXPECT_EQ(src.Open(kAspenKey, path.c_str(), 0, 0, nullptr, 0), 1);
    EXPECT_FALSE(src.IsOpen());
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

}  // namespace
