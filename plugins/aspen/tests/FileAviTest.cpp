/*
 * Checks CFileAvi and AviIndex against fixtures that AviFixture builds in a temp directory. The
 * cases cover index contents, rebuilding without idx1, frame timing, audio stream selection, audio
 * format mapping, start-time fallback, oversized frames, refusal of unplayable files, and seeking
 * and key-frame stepping. Frames are read through ReadAll, which snapshots each delivered record
 * into a Frame and stops at the first nonzero result, and are then filtered with OfType.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <vector>

#include "AviFixture.h"
#include "AviIndex.h"
#include "FileAvi.h"
#include "ReadOnlyFile.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Keeps only the type, time, length and first payload byte, which is enough to tell streams and
// frame kinds apart once reading is over.
struct Frame {
    int type;
    uint64_t time;
    uint32_t length;
    uint8_t firstByte;
};

AVFrameRecord EmptyRequest(int32_t type = 0) {
    AVFrameRecord r{};
    r.type = type;
    return r;
}

// The first byte is read only when the length is nonzero and data is non-null; otherwise 0 is
// stored.
Frame Take(const AVFrameRecord& f) {
    return {f.type, f.time, f.length, f.length && f.data ? f.data[0] : uint8_t(0)};
}

// The marker goes in req.type and the stream in req.time. Reading stops at the first nonzero
// result or after limit frames, so a reader that never ends cannot hang a test.
std::vector<Frame> ReadAll(CFileAvi* file, int32_t marker = 0, uint32_t stream = 0,
                           size_t limit = 10000) {
    std::vector<Frame> frames;
    for (size_t i = 0; i < limit; ++i) {
        AVFrameRecord out{};
        AVFrameRecord req = EmptyRequest(marker);
        req.time = stream;
        if (file->ReadFrame(&out, &req) != 0)
            break;
        frames.push_back(Take(out));
    }
    return frames;
}

// Asking for AVFRAME_VIDEO also keeps AVFRAME_VIDEO_KEY frames, so the result is every video frame
// in order.
std::vector<Frame> OfType(const std::vector<Frame>& frames, int type) {
    std::vector<Frame> out;
    for (const Frame& f : frames) {
        if (f.type == type || (type == AVFRAME_VIDEO && f.type == AVFRAME_VIDEO_KEY))
            out.push_back(f);
    }
    return out;
}

class FileAviTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void.
    std::string Write(const AviFixture& fixture, const char* name = "rec.avi") {
        std::string path = dir.file(name);
        EXPECT_TRUE(fixture.Write(path));
        return path;
    }
    TempDir dir;
};

// 100 video frames (a key frame every 10) with a text chunk after every fifth.
AviFixture HundredFrames() {
    // Text follows videos 4, 9, ... 99, giving 120 chunks: 100 video frames with keys at 0, 10,
    // ... 90, and 20 text chunks.
    AviFixture f;
    for (int i = 0; i < 100; ++i) {
        f.AddVideo(i % 10 == 0);
        if (i % 5 == 4)
            f.AddText(MakeTextPayload("$GPRMC,", false));
    }
    return f;
}

TEST_F(FileAviTest, IndexKeepsVideoEntriesInFileOrderWithTheirKeyFlags) {
    std::string path = Write(HundredFrames());
    ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    AviIndex index;
    ASSERT_TRUE(index.Walk(file));
    ASSERT_EQ(index.m_video.size(), 100u);
    EXPECT_EQ(index.m_text.size(), 20u);
    for (size_t i = 1; i < index.m_video.size(); ++i)
        EXPECT_LT(index.m_video[i - 1].offset, index.m_video[i].offset);
    // flags must be nonzero for exactly the ten key frames at multiples of 10, matching the 0x10
    // flag the fixture writes into idx1.
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(index.m_video[i].flags != 0, i % 10 == 0) << i;
    EXPECT_EQ(index.m_text[0].flags, 5u);  // video entries seen before it
}

TEST_F(FileAviTest, RebuildFindsChunksFromTheStartOfTheDataWithKeysByNalType) {
    for (bool threeByte : {false, true}) {
        AviFixture f;
        f.withIndex = false;
        // With no idx1 and a zero movi size the reader gets no help locating chunks, so key frames
        // must be recognised from the NAL types in each payload.
        f.unsetMoviSize = true;
        // Without junk, movi starts at 314 and the first chunk header sits at 326.
        f.junkBytes = 0;  // data starts well before offset 2048
        f.threeByteStartCodes = threeByte;
        for (int i = 0; i < 30; ++i) {
            f.AddVideo(i % 10 == 0);
            f.AddAudio(1);
        }
        std::string path = Write(f);
        CFileAvi avi;
        ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        std::vector<Frame> video = OfType(ReadAll(&avi), AVFRAME_VIDEO);
        ASSERT_EQ(video.size(), 30u) << "three-byte start codes: " << threeByte;
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_EQ(video[i].type, i % 10 == 0 ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO) << i;
            // Times are the frame index times the default 40000 period, so frame 10 is at 400000.
            EXPECT_EQ(video[i].time, 40000u * i);
        }
    }
}

TEST_F(FileAviTest, VideoTimesFollowTheFramePeriod) {
    std::string path = Write(HundredFrames());
    CFileAvi avi;
    ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<Frame> frames = ReadAll(&avi);
    std::vector<Frame> video = OfType(frames, AVFRAME_VIDEO);
    ASSERT_EQ(video.size(), 100u);
    EXPECT_EQ(video[10].time, 400000u);
    EXPECT_EQ(OfType(frames, AVFRAME_INFO).size(), 20u);
    // Every frame after the last one read starts the scan where the previous one ended: no
    // frame is invented from the index at the end of the file.
    EXPECT_EQ(frames.size(), 120u);
    PlayInfo info{};
    avi.GetFileInfo(&info);
    // 100 periods of 40000 microseconds give 4000 ms, and 1000000 / 40000 gives 25 frames per
    // second.
    EXPECT_EQ(info.durationMs, 4000);
    // EXPECT_EQ takes its arguments by reference, which cannot bind to a member of a packed
    // record, hence the copy. 4000000 is one period past the last frame's start of 3960000.
    uint64_t lastFrameTime = info.lastFrameTime;  // the record is packed
    EXPECT_EQ(lastFrameTime, 4000000u);
    EXPECT_EQ(info.frameRate, 25);
}

TEST_F(FileAviTest, AudioOfTheWantedStreamOnlyWithTheCurrentTime) {
    // Chunk order is key video, 01wb, 02wb, video, 02wb, 01wb. With the sound marker and stream 0,
    // only the 0x11 chunks come back: at time 0 after the first frame and at 40000 after the
    // second.
    AviFixture f;
    f.AddVideo(true);
    f.AddAudio(1);
    f.AddAudio(2);
    f.AddVideo(false);
    f.AddAudio(2);
    f.AddAudio(1);
    std::string path = Write(f);

    CFileAvi avi;
    ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<Frame> audio = OfType(ReadAll(&avi, AVFRAME_REQ_SOUND), AVFRAME_AUDIO);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0].firstByte, 0x11);
    EXPECT_EQ(audio[0].time, 0u);
    EXPECT_EQ(audio[1].time, 40000u);

    ASSERT_EQ(avi.SeekBegin(), 0);
    // Channel 1 selects the chunks whose bytes are 0x12, the "02wb" ones, just as stream 0 gave
    // the 0x11 chunks above.
    std::vector<Frame> second = OfType(ReadAll(&avi, AVFRAME_REQ_CHANNEL, 1), AVFRAME_AUDIO);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].firstByte, 0x12);
}

TEST_F(FileAviTest, AudioFormatFromTheStreamFormat) {
    // Tags 6 and 7 are the standard WAVE tags for A-law and mu-law G.711. Tag 40 expects no audio
    // type and no audio frame delivered.
    struct Case {
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
        uint32_t third;
        int type;
        int frameBytes;
        uint16_t bits;
        bool audioDelivered;
    } cases[] = {
        {1, 1, 8000, 16000, AVAUDIO_PCM, 1280, 16, true},
        {0x00FF, 2, 0, 16000, AVAUDIO_AAC, 8192, 16, true},
        {6, 1, 8000, 8000, AVAUDIO_G711A, 1280, 16, true},
        {7, 1, 8000, 8000, AVAUDIO_G711U, 1280, 16, true},
        {40, 0, 0, 0, AVAUDIO_NONE, 2560, 16, false},  // a video format: no audio stream
    };
    for (const Case& c : cases) {
        AviFixture f;
        f.audioTag = c.tag;
        f.audioChannels = c.channels;
        f.audioRate = c.rate;
        f.audioThirdWord = c.third;
        f.AddVideo(true);
        f.AddAudio(1);
        std::string path = Write(f);
        CFileAvi avi;
        ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        AVWaveFormat wf{};
        int frameBytes = 0, type = 0, sub = 0;
        avi.GetWaveFormat(&wf, &frameBytes, &type, &sub);
        EXPECT_EQ(type, c.type) << "tag " << c.tag;
        EXPECT_EQ(frameBytes, c.frameBytes) << "tag " << c.tag;
        EXPECT_EQ(wf.bitsPerSample, c.bits) << "tag " << c.tag;
        EXPECT_EQ(OfType(ReadAll(&avi), AVFRAME_AUDIO).size(), c.audioDelivered ? 1u : 0u)
            << "tag " << c.tag;
        // The header's rate is 0 here, yet the expected sample rate of 16000 equals
        // audioThirdWord, and the expected sub value of 2 equals the channel count.
        if (c.tag == 0x00FF) {
            EXPECT_EQ(wf.samplesPerSec, 16000u);
            EXPECT_EQ(sub, 2);
        }
    }
}

// A recordStart of 1700000000 becomes the start time. 12345 does not, so the start falls back to
// the file's modification time, which utime sets to 1600000000.
TEST_F(FileAviTest, StartFromTheRecordHeaderElseTheFileTime) {
    AviFixture f;
    f.AddVideo(true);
    f.recordStart = 1700000000;  // 2023-11-14 22:13:20
    std::string withClock = Write(f, "a.avi");
    f.recordStart = 12345;  // a recorder whose clock was never set
    std::string withoutClock = Write(f, "b.avi");
    struct utimbuf times {
        1600000000, 1600000000
    };
    ASSERT_EQ(utime(withoutClock.c_str(), &times), 0);

    CFileAvi a;
    ASSERT_EQ(a.Open(withClock.c_str(), 0, nullptr, 0, 0), 0);
    PlayInfo info{};
    a.GetFileInfo(&info);
    EXPECT_EQ(info.start.wYear, 2023);
    EXPECT_EQ(info.start.wMonth, 11);
    EXPECT_EQ(info.start.wDay, 14);
    EXPECT_EQ(info.start.wHour, 22);
    EXPECT_EQ(info.start.wMinute, 13);

    CFileAvi b;
    ASSERT_EQ(b.Open(withoutClock.c_str(), 0, nullptr, 0, 0), 0);
    b.GetFileInfo(&info);
    SYSTEMTIME expected{};
    // The expected fields come from the same conversion instead of fixed numbers.
    ASSERT_TRUE(Time64ToSystemTime(&expected, 1600000000));
    EXPECT_EQ(info.start.wYear, expected.wYear);
    EXPECT_EQ(info.start.wDay, expected.wDay);
    EXPECT_EQ(info.start.wHour, expected.wHour);
    EXPECT_EQ(info.start.wSecond, expected.wSecond);
}

TEST_F(FileAviTest, FramesLargerThanTheBufferAreDeliveredAndReadingGoesOn) {
    AviFixture f;
    // The frames are 600000 and 700001 bytes long, and the odd one also gets a pad byte. The
    // fourth frame still lands at 3 × 40000 = 120000, which shows reading and timing carry on past
    // them.
    f.AddVideo(true, 600000);
    f.AddVideo(false);
    f.AddVideo(true, 700001);
    f.AddVideo(false);
    std::string path = Write(f);
    CFileAvi avi;
    ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<Frame> video = OfType(ReadAll(&avi), AVFRAME_VIDEO);
    ASSERT_EQ(video.size(), 4u);
    EXPECT_EQ(video[0].length, 600000u);
    EXPECT_EQ(video[2].length, 700001u);
    EXPECT_EQ(video[3].time, 120000u);
}

// Nothing to play: the open says so, and every read and step after it fails.
TEST_F(FileAviTest, NoVideoIsRefusedAtOpen) {
    // There is only an audio chunk, a text chunk and no index, so the main header's frame count is
    // 0 and Open must return 1.
    AviFixture f;
    f.withIndex = false;
    f.AddAudio(1);
    f.AddText(MakeTextPayload("$GPRMC,", false));
    std::string path = Write(f);
    CFileAvi avi;
    ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 1);
    AVFrameRecord out{}, req{};
    EXPECT_EQ(avi.ReadFrame(&out, &req), 1);
    EXPECT_EQ(avi.BackwardIFrame(&out, &req), 1);
    EXPECT_EQ(avi.ForwardIFrame(&out, &req), 1);
    EXPECT_EQ(avi.SeekIFrame(0, 0, 0), 1);
}

TEST_F(FileAviTest, OpenRefusesWhatIsNoRecording) {
    // Four inputs to refuse: a 1000-byte file with a RIFF/AVI header but shorter than the 2048
    // bytes the fixture pads to, 4096 bytes of 'x', a missing file, and a 300-character file name.
    std::vector<uint8_t> small(1000, 0);
    std::memcpy(small.data(), "RIFF\0\0\0\0AVI ", 12);
    std::vector<uint8_t> notRiff(4096, 'x');
    std::string tooLong(300, 'a');
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("small.avi"), small));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("text.avi"), notRiff));
    for (std::string path : {dir.file("small.avi"), dir.file("text.avi"), dir.file("none.avi"),
                             dir.path() + tooLong + ".avi"}) {
        CFileAvi avi;
        // substr keeps the failure message short for the long path.
        EXPECT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 1) << path.substr(0, 80);
        AVFrameRecord out{}, req{};
        EXPECT_EQ(avi.ReadFrame(&out, &req), 1);
        EXPECT_EQ(avi.SeekBegin(), 1);
    }
}

// Seeks and key-frame steps over 30 frames with key frames at 0, 10 and 20.
TEST_F(FileAviTest, SeekAndKeyFrameSteps) {
    // Thirty frames with keys at 0, 10 and 20 and no audio or text, so every delivered frame is
    // video.
    AviFixture f;
    for (int i = 0; i < 30; ++i)
        f.AddVideo(i % 10 == 0);
    std::string path = Write(f);

    enum Op { kSeek, kRead, kBackward, kForward };
    struct Step {
        Op op;
        uint64_t seekTime;
        int result;
        uint64_t time;  // of the delivered frame
        int type;
    };
    const uint64_t P = 40000;
    // As the expected times show, BackwardIFrame moves to later key frames and ForwardIFrame to
    // earlier ones. A failed step keeps the position, so Forward after the failed Backward at 20P
    // gives 10P, and a read after a step continues right after the delivered key frame.
    const std::vector<std::vector<Step>> sequences = {
        // seek lands on the key frame at or before the time
        {{kSeek, 15 * P, 0, 0, 0},
         {kRead, 0, 0, 10 * P, AVFRAME_VIDEO_KEY},
         {kRead, 0, 0, 11 * P, AVFRAME_VIDEO}},
        {{kSeek, 29 * P + 1, 0, 0, 0}, {kRead, 0, 0, 20 * P, AVFRAME_VIDEO_KEY}},
        {{kSeek, 0, 0, 0, 0}, {kRead, 0, 0, 0, AVFRAME_VIDEO_KEY}},
        // stepping later and earlier, each frame stamped as a read stamps it
        {{kSeek, 0, 0, 0, 0},
         {kBackward, 0, 0, 0, AVFRAME_VIDEO_KEY},
         {kBackward, 0, 0, 10 * P, AVFRAME_VIDEO_KEY},
         {kBackward, 0, 0, 20 * P, AVFRAME_VIDEO_KEY},
         {kBackward, 0, 1, 0, 0},
         {kForward, 0, 0, 10 * P, AVFRAME_VIDEO_KEY},
         {kForward, 0, 0, 0, AVFRAME_VIDEO_KEY},
         {kForward, 0, 1, 0, 0}},
        // right after the first key frame was read there is nothing earlier
        {{kSeek, 0, 0, 0, 0}, {kRead, 0, 0, 0, AVFRAME_VIDEO_KEY}, {kForward, 0, 1, 0, 0}},
        {{kSeek, 25 * P, 0, 0, 0},
         {kRead, 0, 0, 20 * P, AVFRAME_VIDEO_KEY},
         {kRead, 0, 0, 21 * P, AVFRAME_VIDEO},
         {kForward, 0, 0, 20 * P, AVFRAME_VIDEO_KEY},
         {kForward, 0, 0, 10 * P, AVFRAME_VIDEO_KEY},
         {kRead, 0, 0, 11 * P, AVFRAME_VIDEO}},
    };
    // A fresh CFileAvi for each sequence keeps positions from carrying over.
    for (size_t s = 0; s < sequences.size(); ++s) {
        CFileAvi avi;
        ASSERT_EQ(avi.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        for (size_t i = 0; i < sequences[s].size(); ++i) {
            const Step& step = sequences[s][i];
            AVFrameRecord out{}, req{};
            int r = 0;
            switch (step.op) {
                case kSeek:
                    // The 64-bit seek time is passed as its low and high 32-bit halves.
                    r = avi.SeekIFrame(static_cast<uint32_t>(step.seekTime),
                                       static_cast<uint32_t>(step.seekTime >> 32), 0);
                    break;
                case kRead:
                    r = avi.ReadFrame(&out, &req);
                    break;
                case kBackward:
                    r = avi.BackwardIFrame(&out, &req);
                    break;
                case kForward:
                    r = avi.ForwardIFrame(&out, &req);
                    break;
            }
            ASSERT_EQ(r, step.result) << "sequence " << s << " step " << i;
            // Seeks and failed steps deliver no frame, so only successful reads and steps are
            // checked.
            if (step.op != kSeek && r == 0) {
                EXPECT_EQ(out.time, step.time) << "sequence " << s << " step " << i;
                EXPECT_EQ(out.type, step.type) << "sequence " << s << " step " << i;
            }
        }
    }
}

TEST_F(FileAviTest, RequestMarkersOtherThanTheChannelChangeNothing) {
    // The file has no audio, so reading with no marker, the info marker and the sound marker must
    // give the same frame types in the same order; times are compared only against the info run.
    std::string path = Write(HundredFrames());
    CFileAvi plain, info, sound;
    ASSERT_EQ(plain.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    ASSERT_EQ(info.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    ASSERT_EQ(sound.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<Frame> a = ReadAll(&plain);
    std::vector<Frame> b = ReadAll(&info, AVFRAME_REQ_INFO);
    std::vector<Frame> c = ReadAll(&sound, AVFRAME_REQ_SOUND);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].type, c[i].type);
    }
}

}  // namespace
