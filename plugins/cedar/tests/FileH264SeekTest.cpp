/*
 * Checks seeking and key-frame stepping in CFileH264 on a ten-second recording, once with the
 * index and once without. SeekIFrame must land on the last key frame at or before a time, clamped
 * to the first and last; ForwardIFrame steps to earlier key frames and BackwardIFrame to later
 * ones, both starting from where a seek or read left the position. Reads after a step go on behind
 * the delivered key frame, and only an indexed step fills the request record with the key frame's
 * GPS block. The fixture's helpers turn delivered key frames into whole seconds after the first
 * video frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileH264.h"
#include "GrecTestUtil.h"
#include "TestSupport.h"

namespace {

using grecrec::GrecRecording;
using grecrec::GrecRecordingPlan;

// Frame times count in microseconds.
constexpr uint64_t kSecond = 1000000;

// Ten seconds, a key frame and a GPS fix each second, audio between the frames; the same
// recording with and without its index.
class FileH264SeekTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        GrecRecordingPlan plan = ShortPlan(10);
        plan.index = GetParam();
        plan.gsensor = false;
        std::string error;
        path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
        ASSERT_TRUE(grecrec::WriteGrecRecording(path, plan, &rec, &error)) << error;
        ASSERT_EQ(rec.keyTimes.size(), 10u);
        first = rec.firstVideoTime;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        ASSERT_EQ(file.HasIndex(), GetParam());
    }

    // Splits the time into low and high halves; the third argument is always 0 here.
    int Seek(uint64_t time) {
        return file.SeekIFrame(static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32), 0);
    }
    // The second (from the first frame) of the key frame a step delivered, -1 when none.
    int Step(bool forward, AVFrameRecord* request = nullptr) {
        AVFrameRecord out{};
        AVFrameRecord spare{};
        // A spare request record is used when the caller does not look at it; forward picks
        // ForwardIFrame, which steps toward earlier frames.
        const int r = forward ? file.ForwardIFrame(&out, request ? request : &spare)
                              : file.BackwardIFrame(&out, request ? request : &spare);
        if (r != 0)
            return -1;
        EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
        // A key frame at first + 5040000 gives second 5.
        return static_cast<int>((out.time - first) / kSecond);
    }
    // At most limit steps, so a step that never fails ends the loop.
    std::vector<int> Steps(bool forward, int limit = 20) {
        std::vector<int> seconds;
        for (int i = 0; i < limit; ++i) {
            int s = Step(forward);
            if (s < 0)
                break;
            seconds.push_back(s);
        }
        return seconds;
    }
    // One read that must succeed, returned as a taken copy.
    TakenFrame Next() {
        AVFrameRecord out{};
        AVFrameRecord request{};
        EXPECT_EQ(file.ReadFrame(&out, &request), 0);
        return Take(out);
    }

    testsupport::TempDir dir;
    std::string path;
    GrecRecording rec;
    CFileH264 file;
    uint64_t first = 0;
};

TEST_P(FileH264SeekTest, SeekLandsOnTheLastKeyFrameAtOrBeforeTheTime) {
    // A time before the first key frame lands on it, one past the end on the last.
    const uint64_t lastFrame = first + 249 * 40000;
    struct Case {
        uint64_t time;
        int result;
        int keySecond;
    } cases[] = {
        {first, 0, 0},
        {first + kSecond / 2, 0, 0},
        {first + kSecond - 1, 0, 0},
        {first + kSecond, 0, 1},
        {first + 5 * kSecond + 200000, 0, 5},
        {first + 9 * kSecond, 0, 9},
        {lastFrame, 0, 9},
        {first - 1, 0, 0},
        {first - 60 * kSecond, 0, 0},
        {lastFrame + 1, 0, 9},
        {lastFrame + 3600 * kSecond, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(static_cast<int64_t>(c.time - first)));
        ASSERT_EQ(Seek(c.time), c.result);
        if (c.result != 0)
            continue;
        TakenFrame f = Next();
        EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
        EXPECT_EQ(f.time, first + c.keySecond * kSecond);
        // Reading goes on from there in file order.
        EXPECT_NE(Next().type, AVFRAME_VIDEO_KEY);
    }
}

TEST_P(FileH264SeekTest, StepsWalkTheKeyFramesBothWaysFromASeek) {
    // forward set means ForwardIFrame, which walks to earlier key frames, as the first case shows.
    struct Case {
        uint64_t seekOffset;
        int readAfter;  // frames read before stepping
        bool forward;
        std::vector<int> seconds;
    } cases[] = {
        // Back from a seek: the key frames before the one sought.
        {5 * kSecond + 200000, 0, true, {4, 3, 2, 1, 0}},
        // On from a seek: the key frame sought first.
        {5 * kSecond + 200000, 0, false, {5, 6, 7, 8, 9}},
        // Past the key frame, its GPS record, its audio and the next picture.
        {5 * kSecond, 4, false, {6, 7, 8, 9}},
        {5 * kSecond, 4, true, {5, 4, 3, 2, 1, 0}},
        {0, 0, true, {}},
        {0, 0, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {9 * kSecond, 0, false, {9}},
        {9 * kSecond, 0, true, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seek " + std::to_string(c.seekOffset) + (c.forward ? " back" : " on"));
        ASSERT_EQ(Seek(first + c.seekOffset), 0);
        for (int i = 0; i < c.readAfter; ++i)
            Next();
        EXPECT_EQ(Steps(c.forward), c.seconds);
    }
}

TEST_P(FileH264SeekTest, ReadingAfterAStepGoesOnBehindTheKeyFrame) {
    // BackwardIFrame after a seek first delivers the key frame sought, then the next one.
    ASSERT_EQ(Seek(first + 3 * kSecond), 0);
    ASSERT_EQ(Step(false), 3);
    ASSERT_EQ(Step(false), 4);
    // The key frame's own information record was delivered with the step when the index
    // names it; otherwise the read meets it first.
    TakenFrame f = Next();
    if (!GetParam()) {
        EXPECT_EQ(f.type, AVFRAME_INFO);
        f = Next();
    }
    while (f.type == AVFRAME_AUDIO)
        f = Next();
    EXPECT_EQ(f.type, AVFRAME_VIDEO);
    // The picture after key frame 4 lies one frame period, 40000 microseconds, behind it.
    EXPECT_EQ(f.time, first + 4 * kSecond + 40000);

    // Stepping back after key frame 4 delivers key frame 4 again, then 3.
    ASSERT_EQ(Step(true), 4);
    ASSERT_EQ(Step(true), 3);
    f = Next();
    while (f.type != AVFRAME_VIDEO && f.type != AVFRAME_VIDEO_KEY)
        f = Next();
    EXPECT_EQ(f.time, first + 3 * kSecond + 40000);
}

TEST_P(FileH264SeekTest, IndexedStepsCarryTheKeyFramesGpsRecord) {
    ASSERT_EQ(Seek(first + 3 * kSecond), 0);
    for (int expected : {2, 1}) {
        AVFrameRecord request{};
        // The request starts as a sound request, so an untouched record shows a step that
        // delivered no information.
        request.type = AVFRAME_REQ_SOUND;
        ASSERT_EQ(Step(true, &request), expected);
        const TakenFrame info = Take(request);
        if (!GetParam()) {
            // Without the index a step knows no information record.
            EXPECT_EQ(info.type, AVFRAME_REQ_SOUND);
            EXPECT_TRUE(info.data.empty());
            continue;
        }
        ASSERT_EQ(info.type, AVFRAME_INFO);
        // The block is the 4-byte flag word plus the GPS part.
        ASSERT_EQ(info.data.size(), 4u + sizeof(GpsInfo));
        EXPECT_EQ(info.time, first + expected * kSecond);
        ASSERT_EQ(FlagsOf(info), FRAMEINFO_GPS);
        // One fix a second means fix n belongs to key frame n.
        ExpectSameGps(GpsOf(info), rec.infos[static_cast<size_t>(expected)].gps, 2e-7);
    }
}

TEST_P(FileH264SeekTest, ASeekEndsAStepSequence) {
    ASSERT_EQ(Seek(first + 8 * kSecond), 0);
    ASSERT_EQ(Step(false), 8);
    ASSERT_EQ(Step(false), 9);
    // A seek discards the step position: 2 seconds and 1 microsecond lands on key frame 2 and
    // steps go on from there.
    ASSERT_EQ(Seek(first + 2 * kSecond + 1), 0);
    EXPECT_EQ(Step(false), 2);
    EXPECT_EQ(Step(false), 3);
    ASSERT_EQ(Seek(first + 6 * kSecond), 0);
    // After a seek, ForwardIFrame starts with the key frame before the one sought.
    EXPECT_EQ(Step(true), 5);
}

TEST_P(FileH264SeekTest, SeekBeginReadsFromTheFirstChunkAgain) {
    std::vector<TakenFrame> all = ReadAll(&file);
    // Reading delivers each chunk exactly once.
    ASSERT_EQ(all.size(), rec.chunks.size());
    ASSERT_EQ(file.SeekBegin(), 0);
    TakenFrame f = Next();
    EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
    EXPECT_EQ(f.time, first);
    EXPECT_EQ(Steps(true), std::vector<int>{}) << "nothing lies before the first key frame";
    // The first key frame was already read, so the later steps start at key frame 1.
    EXPECT_EQ(Steps(false), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

INSTANTIATE_TEST_SUITE_P(Index, FileH264SeekTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithIndex" : "WithoutIndex";
                         });

}  // namespace

namespace {

// A recording of one picture spans no time: the byte estimate must not divide by it.
TEST(FileH264SingleFrame, SeeksAndStepsOnARecordingOfOnePicture) {
    for (bool index : {false, true}) {
        grecrec::GrecRecordingPlan plan = ShortPlan(1);
        plan.frames = 1;
        plan.index = index;
        testsupport::TempDir dir;
        grecrec::GrecRecording rec;
        const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
        ASSERT_TRUE(grecrec::WriteGrecRecording(path, plan, &rec));
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        PlayInfo info{};
        file.GetFileInfo(&info);
        // A single picture has no duration, and the estimate must cope with that.
        EXPECT_EQ(info.durationMs, 0);
        const uint64_t t = rec.firstVideoTime;
        ASSERT_EQ(file.SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0), 0)
            << "index " << index;
        AVFrameRecord out{};
        AVFrameRecord request{};
        ASSERT_EQ(file.ReadFrame(&out, &request), 0);
        const TakenFrame first = Take(out);
        EXPECT_EQ(first.type, AVFRAME_VIDEO_KEY);
        EXPECT_EQ(first.time, t);
        // After the only frame is read, neither step finds a key frame.
        EXPECT_EQ(file.ForwardIFrame(&out, &request), 1);
        EXPECT_EQ(file.BackwardIFrame(&out, &request), 1);
        ASSERT_EQ(file.SeekIFrame(static_cast<uint32_t>(t), static_cast<uint32_t>(t >> 32), 0), 0);
        // After a fresh seek, BackwardIFrame delivers the single key frame once, then returns 1.
        EXPECT_EQ(file.BackwardIFrame(&out, &request), 0);
        EXPECT_EQ(out.time, t);
        EXPECT_EQ(file.BackwardIFrame(&out, &request), 1);
    }
}

}  // namespace
