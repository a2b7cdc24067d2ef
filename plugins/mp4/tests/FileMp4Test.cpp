// CFileMp4 on recordings made by the MP4 test writer: what it delivers decodes to the
// pictures and sound that were written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "ADECFaad.h"
#include "FileMp4.h"
#include "FileUtil.h"
#include "Mp4Index.h"
#include "Mp4Recordings.h"
#include "NalUnits.h"
#include "ReadOnlyFile.h"
#include "RecorderFormat.h"
#include "TestSupport.h"

namespace {

using mp4rec::Mp4RecordingPlan;
using mp4rec::Mp4WrittenRecording;
using testsupport::TempDir;

// Returns the integers from `from` up to but not including `to`; for example Range(0, 3) gives {0,
// 1, 2}. `to` must not be below `from`, because the difference is turned into a size_t for the
// vector's length.
std::vector<int> Range(int from, int to) {
    std::vector<int> v(static_cast<size_t>(to - from));
    std::iota(v.begin(), v.end(), from);
    return v;
}

// A labelled recording plan; `name` goes into SCOPED_TRACE so that a failure names the case it
// came from.
struct PlanCase {
    const char* name;
    Mp4RecordingPlan plan;
};

// Builds eight variants of SmallPlan that differ in how the video is laid out: slices per picture,
// NAL length size, SEI before key frames, parameter sets repeated inside samples, and every sample
// marked sync. Each later variant starts from a fresh SmallPlan, so only the fields set here
// differ from the default.
std::vector<PlanCase> VideoCases() {
    std::vector<PlanCase> cases;
    cases.push_back({"H.264", SmallPlan()});
    Mp4RecordingPlan slices = SmallPlan();
    slices.video.slices = 4;
    cases.push_back({"H.264, four slices a picture", slices});
    Mp4RecordingPlan shortLengths = SmallPlan();
    shortLengths.video.slices = 4;
    // The 2-byte lengths are combined with four slices, so every picture holds several short
    // length-prefixed units to convert.
    shortLengths.lengthSize = 2;
    cases.push_back({"H.264, 2-byte NAL lengths", shortLengths});
    Mp4RecordingPlan sei = SmallPlan();
    sei.seiBeforeKeyFrames = true;
    cases.push_back({"H.264, key frames opened by an SEI", sei});
    Mp4RecordingPlan inBand = SmallPlan();
    inBand.parameterSetsInSamples = true;
    cases.push_back({"H.264, parameter sets also in the samples", inBand});
    Mp4RecordingPlan allSync = SmallPlan();
    allSync.everySampleSync = true;
    // With every sample marked sync, the SEI comes first in the key samples, so the key frames
    // have to be found from the slices and not from the sync flags.
    allSync.seiBeforeKeyFrames = true;
    cases.push_back({"H.264, every sample marked sync", allSync});
    cases.push_back({"HEVC", SmallPlan(VideoCodec::HEVC)});
    Mp4RecordingPlan hevcSlices = SmallPlan(VideoCodec::HEVC);
    hevcSlices.video.slices = 3;
    hevcSlices.seiBeforeKeyFrames = true;
    cases.push_back({"HEVC, three slices, SEI before key frames", hevcSlices});
    return cases;
}

TEST(FileMp4Test, EveryVideoFrameDecodesToThePictureWrittenWithKeysWhereTheClipHasThem) {
    TempDir dir;
    // All cases write to the same rec.mp4; each write replaces the last one before a new CFileMp4
    // opens it.
    for (const PlanCase& c : VideoCases()) {
        SCOPED_TRACE(c.name);
        Mp4WrittenRecording written;
        std::string path = dir.file("rec.mp4");
        WriteRecordingOrFail(path, c.plan, &written);
        CFileMp4 file;
        // Open returns 0 on success here and 1 on failure, as the refusal test further down shows.
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        int coding = -1;
        file.GetVideoDecode(&coding);
        EXPECT_EQ(coding, c.plan.video.codec == VideoCodec::HEVC ? AVVIDEO_HEVC : AVVIDEO_H264);

        std::vector<DeliveredFrame> video = VideoOf(ReadAll(&file));
        ASSERT_EQ(video.size(), written.video.size());
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_EQ(video[i].type == AVFRAME_VIDEO_KEY, written.video[i].key) << i;
            EXPECT_EQ(video[i].time, static_cast<uint64_t>(written.video[i].timeUs)) << i;
            // Annex-B throughout: every unit behind a 4-byte start code.
            ASSERT_GE(video[i].data.size(), 5u);
            // Index 3 is the last byte of a 00 00 00 01 start code, so this checks that the first
            // unit has a 4-byte start code.
            EXPECT_EQ(video[i].data[3], 1) << i;
            std::vector<int> types =
                NalTypesOf(c.plan.video.codec, video[i].data.data(), video[i].data.size());
            int slices = 0;
            for (int t : types)
                slices += c.plan.video.codec == VideoCodec::HEVC ? t < 32 : t == 1 || t == 5;
            EXPECT_EQ(slices, c.plan.video.slices) << i;
            if (written.video[i].key) {
                // Parameter sets first, no SEI in front of them.
                const int firstSet = c.plan.video.codec == VideoCodec::HEVC ? 32 : 7;
                EXPECT_EQ(types.front(), firstSet) << i;
            }
        }
        int refused = 0;
        // DecodePictures is expected to give back the picture indices 0 to N-1 in order, with no
        // picture left out, and with `refused` counting the units the decoder rejected.
        EXPECT_EQ(DecodePictures(c.plan.video.codec, video, &refused),
                  Range(0, static_cast<int>(written.video.size())));
        EXPECT_EQ(refused, 0);
    }
}

TEST(FileMp4Test, AudioAndVideoInterleaveByTimeAndAacDecodesToTheWrittenLength) {
    struct AudioCase {
        int rate;
        int channels;
        int durationMs;
    };
    // Three rate and channel pairs; the 700 ms case gives audio that ends well before the video.
    const std::vector<AudioCase> cases = {{16000, 1, 2000}, {44100, 2, 2000}, {8000, 1, 700}};
    TempDir dir;
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, " << c.channels << " channels, " << c.durationMs << " ms");
        Mp4RecordingPlan plan = SmallPlan();
        plan.audio.sampleRate = c.rate;
        plan.audio.channels = c.channels;
        plan.audio.durationMs = c.durationMs;
        Mp4WrittenRecording written;
        std::string path = dir.file("rec.mp4");
        WriteRecordingOrFail(path, plan, &written);
        CFileMp4 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);

        AVWaveFormat wave{};
        int frameBytes = 0, type = 0, subType = -1;
        file.GetWaveFormat(&wave, &frameBytes, &type, &subType);
        EXPECT_EQ(type, AVAUDIO_AAC);
        EXPECT_EQ(subType, 0);
        // The 16-bit PCM format follows from these checks: blockAlign is 2 bytes per channel, so
        // 44100 Hz stereo gives blockAlign 4 and 176400 bytes a second.
        EXPECT_EQ(frameBytes, 8192);
        EXPECT_EQ(wave.formatTag, AVWAVE_FORMAT_PCM);
        EXPECT_EQ(wave.samplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(wave.channels, c.channels);
        EXPECT_EQ(wave.blockAlign, 2 * c.channels);
        EXPECT_EQ(wave.avgBytesPerSec, static_cast<uint32_t>(2 * c.channels * c.rate));

        std::vector<DeliveredFrame> frames = ReadAll(&file);
        // Frames of both kinds must come out in non-decreasing time order across the whole file.
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_LE(frames[i - 1].time, frames[i].time) << i;
        std::vector<DeliveredFrame> audio = AudioOf(frames);
        ASSERT_EQ(audio.size(), written.audio.size());
        EXPECT_EQ(VideoOf(frames).size(), written.video.size());
        // A video frame shares its millisecond with an audio frame only ahead of it.
        for (size_t i = 1; i < frames.size(); ++i) {
            // When an audio frame is followed by a video frame, the audio must be strictly
            // earlier; a video frame can tie with an audio frame only when the audio comes after
            // it.
            if (frames[i].type != AVFRAME_AUDIO && frames[i - 1].type == AVFRAME_AUDIO) {
                EXPECT_LT(frames[i - 1].time, frames[i].time) << i;
            }
        }

        // The engine's AAC decoder, set up for MP4 recordings, takes the frames as given.
        CADECFaad decoder(0);
        decoder.SetMp4(1);
        ASSERT_EQ(decoder.Open(), 1);
        int64_t decoded = 0;
        std::vector<uint8_t> pcm(16384);
        for (size_t i = 0; i < audio.size(); ++i) {
            // The delivered audio time is compared with the written time only to the millisecond,
            // so rounding below 1 ms does not matter.
            EXPECT_EQ(audio[i].time / 1000, static_cast<uint64_t>(written.audio[i].timeUs / 1000));
            // On input `samples` holds the capacity of the pcm buffer; Decode overwrites it with
            // the count it produced, and that count is summed over all channels.
            uint16_t samples = static_cast<uint16_t>(pcm.size());
            decoder.Decode(audio[i].data.data(), static_cast<uint32_t>(audio[i].data.size()),
                           pcm.data(), &samples);
            decoded += samples;
        }
        int rate = 0, channels = 0;
        ASSERT_EQ(decoder.GetOutputFormat(&rate, &channels), 1);
        EXPECT_EQ(rate, c.rate);
        // Every frame gives its 1024 samples; the decoder holds the last one back.
        int64_t writtenSamples = 0;
        for (const auto& s : written.audio)
            writtenSamples += s.samples;
        // The total is divided by the channel count to give samples per channel. For example, 31
        // frames delivered should give 30 × 1024 = 30720.
        EXPECT_EQ(decoded / channels, static_cast<int64_t>(audio.size() - 1) * 1024);
        // The written total may be ahead of the decoded count by at most one frame, which is the
        // frame the decoder holds back.
        EXPECT_LE(writtenSamples - decoded / channels, 1024);
    }
}

TEST(FileMp4Test, WithoutAudioOrWithShortAudioTheVideoIsDeliveredToTheEnd) {
    TempDir dir;
    struct Case {
        const char* name;
        bool audio;
        int audioMs;
    };
    for (const Case& c :
         {Case{"no audio track", false, 0}, Case{"audio ends at 0.5 s", true, 500}}) {
        SCOPED_TRACE(c.name);
        // The plan is 75 frames at 25 fps, which is 3 s of video; the audio is either absent or
        // stops at 0.5 s.
        Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 75);
        plan.withAudio = c.audio;
        plan.audio.durationMs = c.audioMs;
        Mp4WrittenRecording written;
        std::string path = dir.file("rec.mp4");
        WriteRecordingOrFail(path, plan, &written);
        CFileMp4 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        std::vector<DeliveredFrame> frames = ReadAll(&file);
        EXPECT_EQ(VideoOf(frames).size(), 75u);
        EXPECT_EQ(AudioOf(frames).size(), written.audio.size());
        ASSERT_FALSE(frames.empty());
        // The last frame delivered must be video, so playback does not stop when the audio runs
        // out.
        EXPECT_NE(frames.back().type, AVFRAME_AUDIO);
        AVFrameRecord out{};
        AVFrameRecord request{};
        // Past the end ReadFrame returns 1, and a key-frame step there also returns 1 with an
        // empty frame.
        EXPECT_EQ(file.ReadFrame(&out, &request), 1);
        EXPECT_EQ(file.BackwardIFrame(&out, &request), 1);
        EXPECT_EQ(uint32_t{out.length}, 0u);

        PlayInfo info{};
        file.GetFileInfo(&info);
        EXPECT_EQ(info.durationMs, 3000);
        // lastFrameTime is the end of the last frame, 75 × 40000 µs, and not the start of frame
        // 74, which is 2960000 µs.
        EXPECT_EQ(uint64_t{info.lastFrameTime}, 3000000u);
        EXPECT_EQ(uint64_t{info.firstFrameTime}, 0u);
        EXPECT_EQ(info.frameRate, 25);
        EXPECT_EQ(info.channel, 0);
    }
}

TEST(FileMp4Test, StartIsTheMovieCreationTimeElseTheFileModificationTime) {
    TempDir dir;
    // 2024-03-15 10:30:00 UTC
    Mp4RecordingPlan dated = SmallPlan(VideoCodec::H264, 25);
    dated.creationTime = 1710498600;
    std::string datedPath = dir.file("dated.mp4");
    WriteRecordingOrFail(datedPath, dated);
    CFileMp4 file;
    ASSERT_EQ(file.Open(datedPath.c_str(), 0, nullptr, 0, 0), 0);
    PlayInfo info{};
    file.GetFileInfo(&info);
    EXPECT_EQ(info.start.wYear, 2024);
    EXPECT_EQ(info.start.wMonth, 3);
    EXPECT_EQ(info.start.wDay, 15);
    EXPECT_EQ(info.start.wHour, 10);
    EXPECT_EQ(info.start.wMinute, 30);
    EXPECT_EQ(info.start.wSecond, 0);
    EXPECT_EQ(info.start.wDayOfWeek, 0);
    EXPECT_EQ(info.start.wMilliseconds, 0);

    Mp4RecordingPlan undated = SmallPlan(VideoCodec::H264, 25);
    // A creation time of -1 writes no creation time, so the start has to come from the file's
    // modification time.
    undated.creationTime = -1;
    std::string undatedPath = dir.file("undated.mp4");
    WriteRecordingOrFail(undatedPath, undated);
    // The fields follow SYSTEMTIME order: year, month, day of week, day, hour, minute, second,
    // milliseconds.
    const SYSTEMTIME modified{2021, 7, 0, 4, 18, 5, 9, 0};
    ASSERT_TRUE(RecorderFormat::SetFileTime(undatedPath, modified));
    CFileMp4 other;
    ASSERT_EQ(other.Open(undatedPath.c_str(), 0, nullptr, 0, 0), 0);
    other.GetFileInfo(&info);
    SYSTEMTIME expected{};
    ASSERT_TRUE(GetFileLocalTime(undatedPath, &expected));
    // The byte comparison ties every field of the start to the file's local modification time,
    // including day of week and milliseconds.
    EXPECT_EQ(std::memcmp(&info.start, &expected, sizeof expected), 0);
    EXPECT_EQ(info.start.wYear, 2021);
    EXPECT_EQ(info.start.wHour, 18);
    EXPECT_EQ(info.start.wSecond, 9);
}

// First video frame delivered after a seek.
int FirstVideoAfterSeek(CFileMp4* file, uint64_t micros, int fps) {
    // The 64-bit time is passed as its low and high 32-bit halves. Audio frames read after the
    // seek are skipped; the first video frame decides the result, and -1, -2 or -3 mark a failed
    // read, a video frame that is not a key frame, and no video in 1000 frames.
    EXPECT_EQ(
        file->SeekIFrame(static_cast<uint32_t>(micros), static_cast<uint32_t>(micros >> 32), 0), 0);
    for (int i = 0; i < 1000; ++i) {
        AVFrameRecord out{};
        AVFrameRecord request{};
        if (file->ReadFrame(&out, &request) != 0)
            return -1;
        if (out.type == AVFRAME_VIDEO_KEY)
            return static_cast<int>(out.time * fps / 1000000);
        if (out.type == AVFRAME_VIDEO)
            return -2;  // a seek must land on a key frame
    }
    return -3;
}

TEST(FileMp4Test, SeekLandsOnTheKeyFrameAtOrBeforeTheTime) {
    TempDir dir;
    // 11 s at 5 frames per second, key frames every 2 s, in a 90 kHz video track.
    Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 55, 10);
    plan.video.fps = 5;
    plan.videoTimeScale = 90000;
    plan.audio.durationMs = 11000;
    std::string path = dir.file("rec.mp4");
    WriteRecordingOrFail(path, plan);
    {
        // Reads the index directly to confirm the video track really uses a 90 kHz time scale, so
        // the seeks below convert from that scale.
        ReadOnlyFile raw;
        ASSERT_TRUE(raw.Open(path));
        Mp4Index index;
        ASSERT_TRUE(index.Load(raw, nullptr));
        ASSERT_EQ(index.Video().timeScale, 90000u);
    }
    CFileMp4 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    // Each pair is a time and the key frame it should land on: 1999999 µs lands on 0 and 9999999
    // on 40, because a key frame after the time is never taken; 60 s is past the end and lands on
    // the last key frame, 50. The repeated seeks to 0 check that seeking backwards works as well.
    const std::vector<std::pair<uint64_t, int>> seeks = {
        {0, 0},         {1999999, 0},   {2000000, 10}, {10000000, 50}, {9999999, 40},
        {10200000, 50}, {60000000, 50}, {4000000, 20}, {0, 0},
    };
    for (const auto& [micros, frame] : seeks)
        EXPECT_EQ(FirstVideoAfterSeek(&file, micros, 5), frame) << micros;

    // The audio goes on from the frame that is playing at that moment, ahead of the video.
    ASSERT_EQ(file.SeekIFrame(6000000, 0, 0), 0);
    AVFrameRecord out{};
    AVFrameRecord request{};
    ASSERT_EQ(file.ReadFrame(&out, &request), 0);
    EXPECT_EQ(out.type, AVFRAME_AUDIO);
    EXPECT_LE(uint64_t{out.time}, 6000000u);
    // The audio frame must start at or before 6 s and less than 64 ms before it, so it is the
    // frame that covers the seek time.
    EXPECT_GT(uint64_t{out.time} + 64000, 6000000u);
    ASSERT_EQ(file.ReadFrame(&out, &request), 0);
    EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
    EXPECT_EQ(uint64_t{out.time}, 6000000u);
}

TEST(FileMp4Test, SeekBeforeTheFirstSyncSampleTakesTheFirstKeyFrame) {
    TempDir dir;
    // Key frames at 0, 10, 20, 30, 40; the sync-sample table then loses its first entry, as
    // in a recording that starts part-way into a group of pictures.
    Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 50, 10);
    std::string path = dir.file("rec.mp4");
    WriteRecordingOrFail(path, plan);
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    const uint8_t tag[4] = {'s', 't', 's', 's'};
    auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    ASSERT_NE(at, bytes.end());
    // Skips the 4-byte tag and the 4 bytes of version and flags to reach the big-endian entry
    // count; the tests below read only the low byte of the count and of the first entry.
    const size_t count = static_cast<size_t>(at - bytes.begin()) + 8;
    ASSERT_EQ(bytes[count + 3], 5);
    ASSERT_EQ(bytes[count + 7], 1);  // the first entry: sample 1
    // Sets the count to 4 and moves entries two to five down over the first one. The box keeps its
    // length, and its last four bytes stay as they were.
    bytes[count + 3] = 4;
    std::copy(bytes.begin() + static_cast<long>(count) + 8,
              bytes.begin() + static_cast<long>(count) + 24,
              bytes.begin() + static_cast<long>(count) + 4);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));

    CFileMp4 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    // Play on to frame 30, then back to the start: the video must come back as well.
    AVFrameRecord out{};
    AVFrameRecord request{};
    // Reads until the first video frame at or after 1.2 s, which is frame 30; the loop has an
    // empty body because the reads happen in the condition.
    while (file.ReadFrame(&out, &request) == 0 &&
           !(out.type != AVFRAME_AUDIO && out.time >= 1200000)) {
    }
    ASSERT_EQ(uint64_t{out.time}, 1200000u);
    // With sample 1 no longer listed as sync, a seek to 0 has to take frame 10, the first listed
    // key frame, and must still deliver video.
    EXPECT_EQ(FirstVideoAfterSeek(&file, 0, 25), 10);
}

// Key frames at 0, 10, 20, 30, 40 (0.4 s apart).
void CheckKeyFrameSteps(const std::string& path) {
    CFileMp4 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    // At 25 fps each frame lasts 40000 µs, so dividing the time by 40000 gives the frame number.
    auto frameOf = [](const AVFrameRecord& f) { return static_cast<int>(f.time / 40000); };

    std::vector<int> forward;
    // Right after opening, BackwardIFrame is expected to give the key frames in rising order and
    // to return non-zero after the last one. The loop bound of 10 keeps a reader that never stops
    // from running forever.
    for (int i = 0; i < 10; ++i) {
        AVFrameRecord out{};
        AVFrameRecord request{};
        if (file.BackwardIFrame(&out, &request) != 0)
            break;
        EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
        forward.push_back(frameOf(out));
    }
    EXPECT_EQ(forward, (std::vector<int>{0, 10, 20, 30, 40}));

    // Back to the start, then 1.
    std::vector<int> backward;
    for (int i = 0; i < 10; ++i) {
        AVFrameRecord out{};
        AVFrameRecord request{};
        // Sets a non-zero length so the test can see ForwardIFrame clear it when there is no
        // earlier key frame left.
        request.length = 77;
        if (file.ForwardIFrame(&out, &request) != 0) {
            EXPECT_EQ(uint32_t{out.length}, 0u);
            EXPECT_EQ(uint32_t{request.length}, 0u);
            break;
        }
        EXPECT_EQ(out.type, AVFRAME_VIDEO_KEY);
        backward.push_back(frameOf(out));
    }
    // Back from the last key frame delivered: the ones before it.
    EXPECT_EQ(backward, (std::vector<int>{30, 20, 10, 0}));

    // Reading on after a step back goes on after that key frame, and the audio with it.
    ASSERT_EQ(file.SeekIFrame(1300000, 0, 0), 0);  // key frame 30
    AVFrameRecord out{};
    AVFrameRecord request{};
    int videoRead = 0;
    // Reads frames 30, 31 and 32, skipping the audio frames between them.
    while (videoRead < 3) {
        ASSERT_EQ(file.ReadFrame(&out, &request), 0);
        videoRead += out.type != AVFRAME_AUDIO;
    }
    ASSERT_EQ(frameOf(out), 32);
    // From frame 32 the first step goes to key frame 30 before it, not to key frame 20.
    ASSERT_EQ(file.ForwardIFrame(&out, &request), 0);
    EXPECT_EQ(frameOf(out), 30);
    ASSERT_EQ(file.ForwardIFrame(&out, &request), 0);
    EXPECT_EQ(frameOf(out), 20);
    std::vector<DeliveredFrame> after;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(file.ReadFrame(&out, &request), 0);
        after.push_back(Copy(out));
    }
    std::vector<DeliveredFrame> video = VideoOf(after);
    ASSERT_FALSE(video.empty());
    // Reading after the step to key frame 20 continues with frame 21, since frame 20 was already
    // delivered by the step itself.
    EXPECT_EQ(uint64_t{video.front().time}, 21u * 40000);
    std::vector<DeliveredFrame> audio = AudioOf(after);
    ASSERT_FALSE(audio.empty());
    EXPECT_LE(uint64_t{audio.front().time}, 20u * 40000);
    // The first audio frame must start at or before key frame 20's time and less than 70 ms before
    // it.
    EXPECT_GT(uint64_t{audio.front().time} + 70000, 20u * 40000);

    // Back to the start: everything again.
    EXPECT_EQ(file.SeekBegin(), 0);
    EXPECT_EQ(VideoOf(ReadAll(&file)).size(), 50u);
}

TEST(FileMp4Test, KeyFrameStepsGoForwardAndBackThroughTheKeyFrames) {
    TempDir dir;
    Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 50, 10);
    std::string path = dir.file("rec.mp4");
    WriteRecordingOrFail(path, plan);
    CheckKeyFrameSteps(path);
}

// A movie without a sync-sample table marks every sample as sync; the key frames are the
// samples that hold an IDR slice.
TEST(FileMp4Test, KeyFrameStepsFindTheIdrFramesWhenEverySampleIsMarkedSync) {
    TempDir dir;
    Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 50, 10);
    // The plan writes no sync-sample table, and the index then marks every sample sync, as the
    // loop below checks.
    plan.everySampleSync = true;
    std::string path = dir.file("rec.mp4");
    WriteRecordingOrFail(path, plan);
    ReadOnlyFile raw;
    ASSERT_TRUE(raw.Open(path));
    Mp4Index index;
    ASSERT_TRUE(index.Load(raw, nullptr));
    for (const Mp4Sample& sample : index.Video().samples)
        ASSERT_TRUE(sample.sync);
    CheckKeyFrameSteps(path);
}

TEST(FileMp4Test, OpenRefusesWhatIsNoPlayableMovie) {
    TempDir dir;
    Mp4RecordingPlan unclosed = SmallPlan(VideoCodec::H264, 25);
    unclosed.closed = false;
    std::string cut = dir.file("unclosed.mp4");
    WriteRecordingOrFail(cut, unclosed);
    ASSERT_TRUE(testsupport::WriteFileText(dir.file("text.mp4"), "not a movie at all"));
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("empty.mp4"), {}));
    // A file name of more than 300 characters in the temp directory, which Open is expected to
    // refuse.
    const std::string longPath = dir.path() + std::string(300, 'a') + ".mp4";
    for (const std::string& path :
         {cut, dir.file("text.mp4"), dir.file("empty.mp4"), dir.file("missing.mp4"), longPath}) {
        CFileMp4 file;
        EXPECT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 1) << path;
        AVFrameRecord out{};
        AVFrameRecord request{};
        // Once Open has failed, reading, seeking, key-frame steps and rewinding must each return 1
        // rather than act on a file that is not open.
        EXPECT_EQ(file.ReadFrame(&out, &request), 1);
        EXPECT_EQ(file.SeekIFrame(0, 0, 0), 1);
        EXPECT_EQ(file.ForwardIFrame(&out, &request), 1);
        EXPECT_EQ(file.SeekBegin(), 1);
    }
    CFileMp4 file;
    EXPECT_EQ(file.Open(nullptr, 0, nullptr, 0, 0), 1);
}

// The number of `video` frames found whole, in order, in `bytes` (each by its last bytes:
// the reader puts start codes and parameter sets in front of what the file holds).
size_t WholeFramesIn(const std::vector<uint8_t>& bytes, const std::vector<DeliveredFrame>& video) {
    // Each frame is searched for only after the end of the previous match, so frames must be found
    // in order. The search stops at the first frame that is missing or empty, so a gap ends the
    // count.
    auto from = bytes.begin();
    size_t found = 0;
    for (const DeliveredFrame& f : video) {
        // Only the last 32 bytes of a frame, or fewer if the frame is shorter, are searched for,
        // because the delivered frame begins with bytes the reader added.
        const size_t tail = std::min<size_t>(32, f.data.size());
        auto at =
            std::search(from, bytes.end(), f.data.end() - static_cast<long>(tail), f.data.end());
        if (tail == 0 || at == bytes.end())
            break;
        from = at + static_cast<long>(tail);
        ++found;
    }
    return found;
}

// A movie whose movie box comes first and whose samples lost their tail: the samples left
// whole play, timed to the last of them; without a whole video sample the open fails.
TEST(FileMp4Test, AMovieBoxFirstFileCutShortPlaysItsWholeSamples) {
    TempDir dir;
    Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 75);
    plan.movieBoxFirst = true;
    const std::string path = dir.file("whole.mp4");
    WriteRecordingOrFail(path, plan);
    CFileMp4 whole;
    ASSERT_EQ(whole.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    const std::vector<DeliveredFrame> all = VideoOf(ReadAll(&whole));
    ASSERT_EQ(all.size(), 75u);
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    auto mdat = std::search(bytes.begin(), bytes.end(), "mdat", "mdat" + 4);
    ASSERT_NE(mdat, bytes.end());
    // The tag sits 4 bytes into the box header, so adding 4 to its offset gives the first byte of
    // sample data.
    const size_t samples = static_cast<size_t>(mdat - bytes.begin()) + 4;
    // The cuts fall one byte before the end, halfway through the sample data, a tenth of the way
    // in plus one, and 3 bytes into the sample data. The last of these leaves no whole frame,
    // which covers the branch where Open must fail.
    for (size_t cut : {bytes.size() - 1, samples + (bytes.size() - samples) / 2,
                       samples + (bytes.size() - samples) / 10 + 1, samples + 3}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::vector<uint8_t> left(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        const std::string cutPath = dir.file("cut.mp4");
        ASSERT_TRUE(testsupport::WriteFileBytes(cutPath, left));
        // The expected count comes from the bytes that are left, so each cut point needs no
        // hand-worked number.
        const size_t expected = WholeFramesIn(left, all);
        CFileMp4 file;
        const int opened = file.Open(cutPath.c_str(), 0, nullptr, 0, 0);
        if (expected == 0) {
            EXPECT_EQ(opened, 1);
            continue;
        }
        ASSERT_EQ(opened, 0);
        const std::vector<DeliveredFrame> video = VideoOf(ReadAll(&file));
        ASSERT_EQ(video.size(), expected);
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_EQ(video[i].time, all[i].time) << i;
            EXPECT_EQ(video[i].data, all[i].data) << i;
        }
        PlayInfo info{};
        file.GetFileInfo(&info);
        const uint64_t last = info.lastFrameTime;
        EXPECT_GE(last, video.back().time);
        // The reported end lies between the start of the last whole frame and one frame later,
        // which is 40 ms at 25 fps.
        EXPECT_LE(last, video.back().time + 40000);
        EXPECT_EQ(int64_t{info.durationMs}, static_cast<int64_t>(last / 1000));
        // A seek past the cut lands on the last whole key frame.
        ASSERT_EQ(file.SeekIFrame(3000000, 0, 0), 0);
        AVFrameRecord out{}, request{};
        ASSERT_EQ(file.BackwardIFrame(&out, &request), 0);
        EXPECT_LE(uint64_t{out.time}, video.back().time);
    }
}

TEST(FileMp4Test, AnAudioOnlyMovieOpensAndPlaysItsSound) {
    TempDir dir;
    Mp4RecordingPlan plan = SmallPlan();
    plan.withVideo = false;
    Mp4WrittenRecording written;
    std::string path = dir.file("sound.mp4");
    WriteRecordingOrFail(path, plan, &written);
    CFileMp4 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<DeliveredFrame> frames = ReadAll(&file);
    EXPECT_EQ(AudioOf(frames).size(), written.audio.size());
    EXPECT_TRUE(VideoOf(frames).empty());
    AVFrameRecord out{};
    AVFrameRecord request{};
    // With no video track there is no key frame to step to, so the step returns 1.
    EXPECT_EQ(file.ForwardIFrame(&out, &request), 1);
}

}  // namespace

namespace {

// The layouts an MP4 recording comes in, and the streams in them.
struct LayoutCase {
    const char* name;
    bool movieBoxFirst;
    bool fragmented;
    bool signedOffsets;
    VideoCodec codec;
    bool bFrames;
};

// gtest uses this overload to print the parameter, so a failing case shows its name rather than
// the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class PictureTimes : public ::testing::TestWithParam<LayoutCase> {};

// Every picture carries the time the file presents it at: the decode time of its sample
// (from the sample table, or the fragment's base decode time and its run's durations) plus
// its composition offset, moved by the edit list.
TEST_P(PictureTimes, AreTheTimesTheFilePresentsThePicturesAt) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    Mp4RecordingPlan plan = SmallPlan(c.codec, 75, 25);
    // With B-frames, pictures are stored out of display order, so sample i and the picture it
    // holds differ; the failure message prints both.
    plan.video.usualSettings = c.bFrames;
    plan.movieBoxFirst = c.movieBoxFirst;
    plan.fragmented = c.fragmented;
    plan.signedCompositionOffsets = c.signedOffsets;
    Mp4WrittenRecording written;
    const std::string path = dir.file("rec.mp4");
    WriteRecordingOrFail(path, plan, &written);
    CFileMp4 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    const std::vector<DeliveredFrame> video = VideoOf(ReadAll(&file));
    ASSERT_EQ(video.size(), written.video.size());
    // Times are compared exactly, sample by sample in the order they are delivered, with no
    // millisecond rounding.
    for (size_t i = 0; i < video.size(); ++i)
        EXPECT_EQ(video[i].time, static_cast<uint64_t>(written.video[i].timeUs))
            << "sample " << i << ", picture " << written.video[i].frameNumber;
}

// Eight layouts covering sample tables and fragments, with the movie box before or after the data,
// B-frames or none, and signed composition offsets; the B-frame cases cover both H.264 and HEVC.
const LayoutCase kLayouts[] = {
    {"H264", false, false, false, VideoCodec::H264, false},
    {"H264BFrames", false, false, false, VideoCodec::H264, true},
    {"H264BFramesMovieBoxFirst", true, false, false, VideoCodec::H264, true},
    {"HevcBFrames", false, false, false, VideoCodec::HEVC, true},
    {"H264Fragmented", false, true, false, VideoCodec::H264, false},
    {"H264BFramesFragmented", false, true, false, VideoCodec::H264, true},
    {"H264BFramesFragmentedSignedOffsets", false, true, true, VideoCodec::H264, true},
    {"HevcBFramesFragmented", false, true, false, VideoCodec::HEVC, true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, PictureTimes, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             // The test names come from the name field, so each name has to be
                             // made only of letters, digits and underscores, as gtest requires.
                             return std::string(info.param.name);
                         });

}  // namespace
