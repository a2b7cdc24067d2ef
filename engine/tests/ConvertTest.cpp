#include "AVConvert.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <ostream>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AVFile.h"
#include "AVFileMgr.h"
#include "AspenWriter.h"
#include "AviWriter.h"
#include "ByteReader.h"
#include "ClipEncoder.h"
#include "ConvertFixture.h"
#include "DamagedFiles.h"
#include "FileUtil.h"
#ifdef HAVE_MP4_WRITER
#include "Mp4Writer.h"
#endif
#ifdef HAVE_MAPLE_WRITER
#include "MapleRecordingMaker.h"
#endif
#ifdef HAVE_BIRCH_WRITER
#include "BirchRecorderFormat.h"
#endif
#include "ReadCrew.h"
#include "SrcData.h"
#include "SrcFile.h"
#include "SyntheticPicture.h"
#include "SystemTime.h"
#include "WriteQueue.h"

namespace {

using convtest::kAspenKey;
using testsupport::TempDir;

// What the conversion's progress callback reported, and a way to wait for its end.
class Progress {
public:
    static void OnProgress(int state, int value, void* user) {
        auto* self = static_cast<Progress*>(user);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        self->m_events.emplace_back(state, value);
        self->m_changed.notify_all();
        // A test can hold the conversion here, at its first report of `holdAtMs` or more.
        if (state == CONVERT_PROGRESS && self->m_holdAtMs >= 0 && value >= self->m_holdAtMs) {
            self->m_holding = true;
            self->m_changed.notify_all();
            self->m_changed.wait(lock, [self] { return self->m_released; });
            self->m_holdAtMs = -1;
        }
    }
    // Waits (up to a minute) for state 1 or 2; false when neither came.
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] {
            for (const auto& e : m_events) {
                if (e.first != CONVERT_PROGRESS)
                    return true;
            }
            return false;
        });
    }
    void HoldAt(int ms) { m_holdAtMs = ms; }
    bool WaitHolding() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_holding; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<std::pair<int, int>> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int Count(int state) {
        int n = 0;
        for (const auto& e : Events())
            n += e.first == state ? 1 : 0;
        return n;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_events;
    int m_holdAtMs = -1;
    bool m_holding = false;
    bool m_released = false;
};

// Path slots as the engine takes them.
struct Paths {
    std::vector<char> slots;
    std::vector<int> channels;
    explicit Paths(const std::vector<std::string>& paths) : slots(paths.size() * AV_PATH_SIZE, 0) {
        for (size_t i = 0; i < paths.size(); ++i) {
            std::strncpy(&slots[i * AV_PATH_SIZE], paths[i].c_str(), AV_PATH_SIZE - 1);
            channels.push_back(static_cast<int>(i));
        }
    }
    const char (*get() const)[AV_PATH_SIZE] {
        return reinterpret_cast<const char(*)[AV_PATH_SIZE]>(slots.data());
    }
    int count() const { return static_cast<int>(channels.size()); }
};

std::string Describe(const convtest::ProbeValues& s) {
    std::string text;
    for (const auto& [key, value] : s)
        text += key + "=" + value + " ";
    return text;
}

double Seconds(const convtest::ProbeValues& s, const char* key = "duration") {
    auto it = s.find(key);
    return it == s.end() ? -1 : std::atof(it->second.c_str());
}

std::string Value(const convtest::ProbeValues& s, const char* key) {
    auto it = s.find(key);
    return it == s.end() ? "" : it->second;
}

// The information blocks a recording gives through the AVI-family plug-in.
std::vector<FrameInfoBlock> InfoBlocks(const std::string& path, PlayInfo* info) {
    std::vector<FrameInfoBlock> blocks;
    int result = 1;
    auto file =
        CAVFileMgr::GetInstance()->OpenFile(kAspenKey, path.c_str(), 0, nullptr, 0, 1, &result);
    EXPECT_TRUE(file) << path;
    if (!file)
        return blocks;
    if (info)
        file->GetFileInfo(info);
    AVFrameRecord frame{}, request{};
    while (file->ReadFrame(&frame, &request) == 0) {
        if (frame.type == AVFRAME_INFO) {
            FrameInfoBlock b{};
            std::memcpy(&b, frame.data, std::min<size_t>(frame.length, sizeof b));
            blocks.push_back(b);
        }
    }
    file->Close();
    return blocks;
}

class ConvertTest : public testing::Test {
protected:
    void SetUp() override {
        if (!convtest::LoadPlugins())
            GTEST_SKIP() << "the AVI-family plug-in is not built";
        if (!convtest::HaveFfmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }
    // Converts [startMs, endMs] of `paths` into `output` and waits for the end.
    void Convert(const std::vector<std::string>& paths, int reencode, int audioIndex, int startMs,
                 int endMs, const std::string& output, Progress* progress,
                 const char* key = kAspenKey) {
        Paths p(paths);
        CAVConvert conv;
        std::vector<int> widths(paths.size()), heights(paths.size());
        ASSERT_EQ(conv.Open(key, p.get(), p.channels.data(), p.count(), reencode, audioIndex,
                            nullptr, 0, widths.data(), heights.data()),
                  0);
        conv.SetCallBack(progress, &Progress::OnProgress);
        ASSERT_EQ(conv.Start(startMs, endMs, output.c_str()), 0);
        ASSERT_TRUE(progress->WaitForEnd());
        EXPECT_EQ(conv.Stop(), 0);
        conv.Close();
    }
    TempDir m_dir;
};

TEST_F(ConvertTest, CopyModeIsBitExactAndReadsBackWithItsData) {
    const convtest::Recording r = convtest::MakeRecording(10);
    const std::string src = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const uint64_t digest = testsupport::FileDigest(src);
    const std::string out = m_dir.file("out.avi");
    Progress progress;
    Convert({src}, 0, 0, 0, 10000, out, &progress);

    // Progress rises to the end, which is reported once.
    const auto events = progress.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);
    EXPECT_EQ(progress.Count(CONVERT_FAILED), 0);
    EXPECT_EQ(events.back().first, CONVERT_ENDED);
    EXPECT_EQ(events.back().second, 9960);
    int last = -1;
    for (const auto& e : events) {
        EXPECT_GE(e.second, last);
        last = e.second;
    }

    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "codec_name"), "h264");
    EXPECT_EQ(Value(streams[0], "width"), "176");
    EXPECT_EQ(Value(streams[0], "height"), "144");
    EXPECT_EQ(Value(streams[0], "r_frame_rate"), "25/1");
    EXPECT_EQ(Value(streams[0], "nb_read_frames"), "250");
    EXPECT_EQ(Value(streams[1], "codec_name"), "pcm_s16le");
    EXPECT_EQ(Value(streams[1], "sample_rate"), "8000");
    EXPECT_EQ(Value(streams[1], "channels"), "1");
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), Seconds(streams[0]), 0.04);
    EXPECT_NEAR(Seconds(streams[0]), 10.0, 0.001);

    EXPECT_EQ(convtest::VideoPacketHashes(out), convtest::UnitHashes(*r.rec.video, 0, 250));
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;

    // Read back by the AVI-family plug-in: its date, and every block as recorded.
    PlayInfo srcInfo{}, outInfo{};
    const auto srcBlocks = InfoBlocks(src, &srcInfo);
    const auto outBlocks = InfoBlocks(out, &outInfo);
    EXPECT_EQ(std::memcmp(&outInfo.start, &srcInfo.start, sizeof srcInfo.start), 0)
        << FormatDateTimeText(outInfo.start).c_str();
    EXPECT_EQ(outInfo.durationMs, srcInfo.durationMs);
    ASSERT_EQ(outBlocks.size(), 10u);
    ASSERT_EQ(outBlocks.size(), srcBlocks.size());
    for (size_t i = 0; i < outBlocks.size(); ++i) {
        const FrameInfoBlock& a = srcBlocks[i];
        const FrameInfoBlock& b = outBlocks[i];
        ASSERT_EQ(a.flags, FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
        ASSERT_EQ(b.flags, a.flags) << i;
        GpsInfo ga, gb;
        std::memcpy(&ga, a.parts, sizeof ga);
        std::memcpy(&gb, b.parts, sizeof gb);
        EXPECT_NEAR(gb.latitude, ga.latitude, 1e-7) << i;
        EXPECT_NEAR(gb.longitude, ga.longitude, 1e-7) << i;
        EXPECT_NEAR(gb.speed, ga.speed, 12) << i;  // the sentence keeps tenths of a knot
        EXPECT_EQ(gb.direction, ga.direction) << i;
        EXPECT_EQ(std::memcmp(a.parts + sizeof(GpsInfo), b.parts + sizeof(GpsInfo),
                              10 * sizeof(GSensorInfo)),
                  0)
            << i;
    }
    EXPECT_EQ(testsupport::FileDigest(src), digest);
}

TEST_F(ConvertTest, CopyModeRangeStartsAtAKeyFrameAndCarriesItsDates) {
    const convtest::Recording r = convtest::MakeRecording(10);
    const std::string src = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const std::string out = m_dir.file("range.avi");
    Progress progress;
    Convert({src}, 0, 0, 3000, 6000, out, &progress);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);

    // From the key frame at 3 s to the last frame before 6.5 s.
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "nb_read_frames"), "88");
    EXPECT_EQ(convtest::VideoPacketHashes(out), convtest::UnitHashes(*r.rec.video, 75, 88));
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;

    // The header's range: the recording's calendar start plus the offsets.
    const std::vector<uint8_t> b = testsupport::ReadFileBytes(out);
    SYSTEMTIME start{2024, 5, 0, 14, 8, 30, 0, 0};
    const int64_t unix = SystemTimeToUnixUtc(start);
    EXPECT_EQ(LoadLE32(b.data() + 80), static_cast<uint32_t>(unix + 3));
    EXPECT_EQ(LoadLE32(b.data() + 84), static_cast<uint32_t>(unix + 6));
}

TEST_F(ConvertTest, ReencodedTilesHoldTheirChannelsFramesAndAudio) {
    std::vector<std::string> paths;
    for (int tag = 0; tag < 4; ++tag) {
        convtest::Recording r = convtest::MakeRecording(2, tag);
        if (tag == 2)
            r.rec.audioRate = 16000;  // the audio channel's own format must reach the file
        paths.push_back(convtest::WriteRecording(m_dir, "ch0" + std::to_string(tag) + ".avi", r));
    }
    const std::string out = m_dir.file("mosaic.mp4");
    Progress progress;
    Convert(paths, 1, 2, 0, 2000, out, &progress);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);

    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "codec_name"), "mpeg4");
    EXPECT_EQ(Value(streams[0], "codec_tag_string"), "xvid");
    EXPECT_EQ(Value(streams[0], "width"), "352");
    EXPECT_EQ(Value(streams[0], "height"), "288");
    EXPECT_EQ(Value(streams[0], "r_frame_rate"), "25/1");
    EXPECT_EQ(Value(streams[0], "nb_read_frames"), "50");
    EXPECT_EQ(Value(streams[1], "sample_rate"), "16000");
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), Seconds(streams[0]), 0.04);
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;

    // Each channel's decoded pictures by their frame number.
    std::vector<std::map<int, std::vector<uint8_t>>> sources(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        for (auto& picture : convtest::DecodeVideo(m_dir, paths[i], 176, 144)) {
            const int n = SyntheticPicture::ReadFrameNumber(picture.data(), 176, 176, 144);
            sources[i][n] = std::move(picture);
        }
    }
    const auto frames = convtest::DecodeVideo(m_dir, out, 352, 288);
    ASSERT_EQ(frames.size(), 50u);
    for (size_t k = 0; k < frames.size(); ++k) {
        for (int tile = 0; tile < 4; ++tile) {
            const uint8_t* y = frames[k].data() + (tile / 2) * 352 * 144 + (tile % 2) * 176;
            int tag = -1;
            const int number = SyntheticPicture::ReadFrameNumber(y, 352, 176, 144, &tag);
            ASSERT_EQ(number, static_cast<int>(k)) << "frame " << k << " tile " << tile;
            ASSERT_EQ(tag, tile) << "frame " << k;
            ASSERT_EQ(sources[tile].count(number), 1u);
            const double psnr =
                convtest::LumaPsnr(y, 352, sources[tile][number].data(), 176, 176, 144);
            EXPECT_GT(psnr, 32) << "frame " << k << " tile " << tile;
        }
    }

    // The text chunks are GpsTextRecords, which the AVI-family plug-in reads back (it takes
    // files named ".avi" only).
    const std::string asAvi = m_dir.file("mosaic.avi");
    ASSERT_TRUE(testsupport::WriteFileBytes(asAvi, testsupport::ReadFileBytes(out)));
    PlayInfo info{};
    const auto blocks = InfoBlocks(asAvi, &info);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].flags, FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
}

// Encoding on a thread of its own while the channels are read and decoded side by side
// changes nothing in the file: the same bytes as when every channel is read in turn and every
// write is made on the conversion's thread. Pictures that last several output frames, sound
// from a channel that is not the master and information blocks all go through the queue in
// their order.
TEST_F(ConvertTest, ReencodeOnItsOwnThreadWritesTheSameBytes) {
    std::vector<std::string> paths;
    for (int tag = 0; tag < 4; ++tag) {
        convtest::Recording r = convtest::MakeRecording(3, tag, tag == 3 ? 10 : 12);
        if (tag == 2)
            r.rec.audio = AspenAudio::Aac;
        paths.push_back(convtest::WriteRecording(m_dir, "ch0" + std::to_string(tag) + ".avi", r));
    }
    std::vector<std::vector<uint8_t>> files;
    for (const bool inPlace : {true, false}) {
        CWriteQueue::RunInPlaceForTesting(inPlace);
        CReadCrew::RunInTurnForTesting(inPlace);
        const std::string out = m_dir.file(inPlace ? "in-place.avi" : "queued.avi");
        Progress progress;
        Convert(paths, 1, 2, 0, 2000, out, &progress);
        CWriteQueue::RunInPlaceForTesting(false);
        CReadCrew::RunInTurnForTesting(false);
        EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);
        files.push_back(testsupport::ReadFileBytes(out));
    }
    ASSERT_GT(files[0].size(), size_t{kAviHeaderBytes});
    EXPECT_TRUE(files[0] == files[1]) << files[0].size() << " and " << files[1].size() << " bytes";
    const auto streams = convtest::ProbeStreams(m_dir.file("queued.avi"));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "codec_tag_string"), "xvid");
    EXPECT_GE(std::atoi(Value(streams[0], "nb_read_frames").c_str()), 50);
}

// Re-encoded files play at 25 frames per second whatever the source's rate: each source
// picture is shown for as many output frames as its own duration covers.
struct RateCase {
    const char* name;
    int fps;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertRates : public ConvertTest, public testing::WithParamInterface<RateCase> {};

TEST_P(ConvertRates, ReencodeKeepsRealTime) {
    const int fps = GetParam().fps;
    const convtest::Recording r = convtest::MakeRecording(2, 5, fps);
    const std::string src = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const std::string out = m_dir.file("rate.mp4");
    Progress progress;
    Convert({src}, 1, 0, 0, 2000, out, &progress);

    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "r_frame_rate"), "25/1");
    EXPECT_EQ(Value(streams[0], "nb_read_frames"), "50");
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), Seconds(streams[0]), 0.04);
    const auto frames = convtest::DecodeVideo(m_dir, out, 176, 144);
    ASSERT_EQ(frames.size(), 50u);
    for (size_t k = 0; k < frames.size(); ++k) {
        // Output frame k (at k x 40 ms) shows the source frame of that moment.
        const int expected = static_cast<int>(k * 40 * fps / 1000);
        EXPECT_EQ(SyntheticPicture::ReadFrameNumber(frames[k].data(), 176, 176, 144), expected)
            << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ConvertRates,
                         testing::Values(RateCase{"fps12", 12}, RateCase{"fps25", 25},
                                         RateCase{"fps30", 30}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                             return std::string(info.param.name);
                         });

// Every part of every round runs once, on threads just started (which may first look after
// the round was handed out), restarted ones, and none at all.
TEST(ReadCrew, RunsEveryPartOfEveryRound) {
    CReadCrew crew;
    std::vector<std::atomic<int>> runs(5);
    auto job = [&runs](size_t part) { ++runs[part]; };
    int rounds = 0;
    for (int start = 0; start < 200; ++start) {
        crew.Start(start % 4);
        for (int round = 0; round < 3; ++round, ++rounds)
            crew.RunParts(runs.size(), job);
    }
    crew.Finish();
    crew.RunParts(runs.size(), job);
    ++rounds;
    for (size_t part = 0; part < runs.size(); ++part)
        EXPECT_EQ(runs[part].load(), rounds) << "part " << part;
}

TEST(ConvertTiming, OutputFramesBeforeASpan) {
    const struct {
        uint64_t span;
        int64_t frames;
    } cases[] = {{0, 0},      {1, 1},      {40000, 1},    {40001, 2},
                 {120000, 3}, {210000, 6}, {1999999, 50}, {2000000, 50}};
    for (const auto& c : cases)
        EXPECT_EQ(CSrcData::OutputFramesBefore(c.span), c.frames) << c.span;
}

struct AudioCase {
    const char* name;
    AspenAudio audio;
    int rate;
    int channels;
    // What the file declares: the decoded sound's own format (FAAD2 gives AAC in two
    // channels, at twice the rate below 32 kHz).
    int outRate;
    int outChannels;
};

void PrintTo(const AudioCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertAudio : public ConvertTest, public testing::WithParamInterface<AudioCase> {};

TEST_P(ConvertAudio, DecodedAudioLastsAsLongAsTheVideo) {
    const AudioCase& c = GetParam();
    convtest::Recording r = convtest::MakeRecording(4);
    r.rec.audio = c.audio;
    r.rec.audioRate = c.rate;
    r.rec.audioChannels = c.channels;
    const std::string src = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const std::string out = m_dir.file("audio.avi");
    Progress progress;
    Convert({src}, 0, 0, 0, 4000, out, &progress);

    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[1], "codec_name"), "pcm_s16le");
    EXPECT_EQ(Value(streams[1], "sample_rate"), std::to_string(c.outRate));
    EXPECT_EQ(Value(streams[1], "channels"), std::to_string(c.outChannels));
    // Within one frame of the source's audio (an AAC frame is 1024 samples).
    const double frame = c.audio == AspenAudio::Aac ? 1024.0 / c.rate : 0.04;
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), Seconds(streams[0]), frame + 0.001)
        << Describe(streams[1]);
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Codings, ConvertAudio,
    testing::Values(AudioCase{"pcm_mono_8k", AspenAudio::Pcm, 8000, 1, 8000, 1},
                    AudioCase{"pcm_stereo_16k", AspenAudio::Pcm, 16000, 2, 16000, 2},
                    AudioCase{"alaw_mono_8k", AspenAudio::G711A, 8000, 1, 8000, 1},
                    AudioCase{"ulaw_stereo_8k", AspenAudio::G711U, 8000, 2, 8000, 2},
                    AudioCase{"aac_mono_8k", AspenAudio::Aac, 8000, 1, 16000, 2},
                    AudioCase{"aac_mono_16k", AspenAudio::Aac, 16000, 1, 32000, 2},
                    AudioCase{"aac_stereo_44k", AspenAudio::Aac, 44100, 2, 44100, 2}),
    [](const testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, RecordingWithoutSoundKeepsAnEmptyTrack) {
    convtest::Recording r = convtest::MakeRecording(2);
    r.rec.audio = AspenAudio::None;
    const std::string src = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const std::string out = m_dir.file("silent.avi");
    Progress progress;
    Convert({src}, 0, 0, 0, 2000, out, &progress);
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "nb_read_frames"), "50");
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}

TEST_F(ConvertTest, StopHalfWayLeavesAValidShorterFile) {
    const convtest::Recording r = convtest::MakeRecording(10);
    const std::string src = convtest::WriteRecording(m_dir, "ch01.avi", r);
    const std::string out = m_dir.file("half.avi");
    Paths p({src});
    CAVConvert conv;
    ASSERT_EQ(
        conv.Open(kAspenKey, p.get(), p.channels.data(), 1, 0, 0, nullptr, 0, nullptr, nullptr), 0);
    Progress progress;
    progress.HoldAt(3000);
    conv.SetCallBack(&progress, &Progress::OnProgress);
    ASSERT_EQ(conv.Start(0, 10000, out.c_str()), 0);
    EXPECT_EQ(conv.Start(0, 10000, out.c_str()), 1);  // one conversion at a time
    ASSERT_TRUE(progress.WaitHolding());
    std::thread stopper([&] { EXPECT_EQ(conv.Stop(), 0); });
    while (!conv.IsStopRequested())
        std::this_thread::yield();
    progress.Release();
    stopper.join();
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 0);
    EXPECT_EQ(progress.Count(CONVERT_FAILED), 0);

    const auto got = convtest::VideoPacketHashes(out);
    EXPECT_GE(got.size(), 76u);  // 3 s and the frame of that report
    EXPECT_LT(got.size(), 100u);
    EXPECT_EQ(got, convtest::UnitHashes(*r.rec.video, 0, got.size()));
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
    conv.Close();
}

namespace {

size_t ThreadCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace

// A stop in the middle of a four-channel re-encode, while the channels are decoded side by
// side and the encoder works on its own thread, ends the conversion: the stop succeeds, no
// end or failure is told, the file holds the pictures up to there and plays, and every
// thread the conversion started has ended.
TEST_F(ConvertTest, StopHalfWayThroughAReencodeEndsItsThreads) {
    std::vector<std::string> paths;
    for (int tag = 0; tag < 4; ++tag) {
        const convtest::Recording r = convtest::MakeRecording(10, tag);
        paths.push_back(convtest::WriteRecording(m_dir, "ch0" + std::to_string(tag) + ".avi", r));
    }
    const std::string out = m_dir.file("half.avi");
    Paths p(paths);
    CAVConvert conv;
    ASSERT_EQ(conv.Open(kAspenKey, p.get(), p.channels.data(), p.count(), 1, 0, nullptr, 0, nullptr,
                        nullptr),
              0);
    const size_t before = ThreadCount();
    Progress progress;
    progress.HoldAt(3000);
    conv.SetCallBack(&progress, &Progress::OnProgress);
    ASSERT_EQ(conv.Start(0, 10000, out.c_str()), 0);
    ASSERT_TRUE(progress.WaitHolding());
    // The conversion, its writes and two channel readers besides the conversion's own.
    EXPECT_GE(ThreadCount(), before + 4);
    std::thread stopper([&] { EXPECT_EQ(conv.Stop(), 0); });
    while (!conv.IsStopRequested())
        std::this_thread::yield();
    progress.Release();
    stopper.join();
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 0);
    EXPECT_EQ(progress.Count(CONVERT_FAILED), 0);

    const auto frames = convtest::DecodeVideo(m_dir, out, 352, 288);
    EXPECT_GE(frames.size(), 75u);  // 3 s
    EXPECT_LT(frames.size(), 250u);
    for (size_t k = 0; k < frames.size(); ++k) {
        for (int tile = 0; tile < 4; ++tile) {
            const uint8_t* y = frames[k].data() + (tile / 2) * 352 * 144 + (tile % 2) * 176;
            int tag = -1;
            ASSERT_EQ(SyntheticPicture::ReadFrameNumber(y, 352, 176, 144, &tag),
                      static_cast<int>(k))
                << "frame " << k << " tile " << tile;
            ASSERT_EQ(tag, tile) << "frame " << k;
        }
    }
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
    conv.Close();
}

#ifdef HAVE_MP4_WRITER
// An HEVC recording (of the MP4 plug-in) copied: labelled HEVC, frames as the plug-in gives
// them, and its AAC sound decoded.
TEST_F(ConvertTest, HevcCopyIsLabelledHevc) {
    constexpr const char* kMp4Key = "libsorvat_mp4.so";
    if (!CAVFileMgr::GetInstance()->Find(kMp4Key))
        GTEST_SKIP() << "the MP4 plug-in is not built";
    mp4rec::Mp4RecordingPlan plan;
    plan.video.codec = VideoCodec::HEVC;
    plan.video.frameCount = 50;
    plan.audio.durationMs = 2000;
    const std::string src = m_dir.file("ch01.mp4");
    std::string error;
    ASSERT_TRUE(mp4rec::WriteMp4Recording(src, plan, nullptr, &error)) << error;

    std::vector<std::string> delivered;
    CSrcFile reader;
    ASSERT_EQ(reader.Open(kMp4Key, src.c_str(), 0, 0, nullptr, 0), 0);
    EXPECT_EQ(reader.IsHevc(), 1);
    while (reader.ReadVideoFrame(0))
        delivered.push_back(convtest::Md5Hex(reader.FrameData(), reader.FrameLength()));
    reader.Close();
    ASSERT_EQ(delivered.size(), 50u);

    const std::string out = m_dir.file("hevc.avi");
    Progress progress;
    Convert({src}, 0, 0, 0, 2000, out, &progress, kMp4Key);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "codec_name"), "hevc");
    EXPECT_EQ(Value(streams[0], "codec_tag_string"), "HEVC");
    EXPECT_EQ(convtest::VideoPacketHashes(out), delivered);
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), Seconds(streams[0]), 1024.0 / 16000 + 0.001);
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}
#endif

#ifdef HAVE_MP4_WRITER
// Copies of sources whose frames are not 25 a second: the AVI runs at the source's finest
// interval, as an exact fraction, with empty frames filling gaps, so every picture stays at
// its time and with the sound.
struct CopyTimingCase {
    const char* name;
    int tickNum, tickDen;
    std::vector<int64_t> ticks;  // frame n at ticks[n]
    const char* rate;            // what ffprobe reads as the video's rate
};

void PrintTo(const CopyTimingCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<int64_t> Ticks(int count, int step) {
    std::vector<int64_t> t;
    for (int i = 0; i < count; ++i)
        t.push_back(static_cast<int64_t>(i) * step);
    return t;
}

std::vector<int64_t> FifteenThenThirty() {
    // Two seconds at 15 frames a second, then two at 30, then one at 15 (1/30 s ticks).
    std::vector<int64_t> t;
    int64_t at = 0;
    for (int i = 0; i < 30; ++i, at += 2)
        t.push_back(at);
    for (int i = 0; i < 60; ++i, at += 1)
        t.push_back(at);
    for (int i = 0; i < 15; ++i, at += 2)
        t.push_back(at);
    return t;
}

class CopyTiming : public ConvertTest, public ::testing::WithParamInterface<CopyTimingCase> {};

TEST_P(CopyTiming, PicturesStayAtTheirTimesAndWithTheSound) {
    constexpr const char* kMp4Key = "libsorvat_mp4.so";
    if (!CAVFileMgr::GetInstance()->Find(kMp4Key))
        GTEST_SKIP() << "the MP4 plug-in is not built";
    const CopyTimingCase& c = GetParam();
    mp4rec::Mp4RecordingPlan plan;
    plan.video.frameCount = static_cast<int>(c.ticks.size());
    plan.video.fps = 30;
    plan.tickNum = c.tickNum;
    plan.tickDen = c.tickDen;
    plan.frameTicks = c.ticks;
    const int64_t lastUs = c.ticks.back() * 1000000 * c.tickNum / c.tickDen;
    plan.audio.durationMs = static_cast<int>(lastUs / 1000) + 33;
    const std::string src = m_dir.file("ch01.mp4");
    std::string error;
    mp4rec::Mp4WrittenRecording written;
    ASSERT_TRUE(mp4rec::WriteMp4Recording(src, plan, &written, &error)) << error;

    const std::string out = m_dir.file("copy.avi");
    Progress progress;
    Convert({src}, 0, 0, 0, plan.audio.durationMs, out, &progress, kMp4Key);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "r_frame_rate"), c.rate);

    const std::vector<double> times = convtest::VideoPacketTimes(out);
    ASSERT_EQ(times.size(), written.video.size()) << "every picture, once";
    const double interval = 1.0 / 30;
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], written.video[i].timeUs / 1e6, interval) << "frame " << i;
    // The sound lasts as long as the pictures do.
    const double pictures = times.back() + interval;
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), pictures, 2 * interval);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CopyTiming,
    ::testing::Values(CopyTimingCase{"broadcast_29_97", 1001, 30000, Ticks(150, 1), "30000/1001"},
                      CopyTimingCase{"fifteen_then_thirty", 1, 30, FifteenThenThirty(), "30/1"}),
    [](const ::testing::TestParamInfo<CopyTimingCase>& info) {
        return std::string(info.param.name);
    });
#endif

#ifdef HAVE_MAPLE_WRITER
// Voice-coded sound (G.726 in voice frames, from the ".h264" plug-in) decoded frame by frame.
TEST_F(ConvertTest, VoiceFramesAreDecodedOneByOne) {
    constexpr const char* kMapleKey = "libsorvat_maple.so";
    if (!CAVFileMgr::GetInstance()->Find(kMapleKey))
        GTEST_SKIP() << "the .h264 plug-in is not built";
    maplerec::MapleRecordingPlan plan;
    plan.frames = 100;
    const std::string src = m_dir.file("RDR-01-083000-000001-000a00.h264");
    std::string error;
    ASSERT_TRUE(maplerec::WriteMapleRecording(src, plan, nullptr, &error)) << error;

    const std::string out = m_dir.file("voice.avi");
    Progress progress;
    Convert({src}, 0, 0, 0, 4000, out, &progress, kMapleKey);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "nb_read_frames"), "100");
    // The voice decoder's own format: 8000 samples per second, one channel.
    EXPECT_EQ(Value(streams[1], "sample_rate"), "8000");
    EXPECT_EQ(Value(streams[1], "channels"), "1");
    EXPECT_NEAR(convtest::AudioSeconds(m_dir, out), Seconds(streams[0]), 0.041);
    std::string errors;
    EXPECT_TRUE(convtest::DecodesCleanly(out, &errors)) << errors;
}
#endif

#ifdef HAVE_MAPLE_WRITER
// A re-encode fills the source's gaps with the last picture, so a clock that leaps days ahead
// asks one step for millions of frames: a stop must still end the conversion at once.
TEST_F(ConvertTest, StopEndsAReencodeThatFillsAClockLeap) {
    constexpr const char* kMapleKey = "libsorvat_maple.so";
    if (!CAVFileMgr::GetInstance()->Find(kMapleKey))
        GTEST_SKIP() << "the .h264 plug-in is not built";
    maplerec::MapleRecordingPlan plan;
    plan.frames = 50;
    maplerec::MapleFileWriter writer(plan.header);
    maplerec::MapleRecording written;
    std::string error;
    ASSERT_TRUE(maplerec::BuildMapleRecording(plan, &writer, &written, &error)) << error;
    const maplerec::ChunkInfo& leap = written.chunks[written.video[30].chunk];
    constexpr uint64_t kThirtyDaysUs = 30ull * 86400 * 1000000;
    StoreLE64(writer.bytes().data() + leap.offset + 16, leap.time + kThirtyDaysUs);
    const std::string src = m_dir.file("RDR-01-083000-000001-000a00.h264");
    ASSERT_TRUE(writer.Save(src));

    Paths p({src});
    CAVConvert conv;
    ASSERT_EQ(
        conv.Open(kMapleKey, p.get(), p.channels.data(), 1, 1, 0, nullptr, 0, nullptr, nullptr), 0);
    PlayInfo info{};
    ASSERT_EQ(conv.GetSource()->GetReader(0)->GetFileInfo(&info), 0);
    Progress progress;
    conv.SetCallBack(&progress, &Progress::OnProgress);
    const std::string out = m_dir.file("leap.avi");
    // The whole file: no end time cuts the leap short.
    ASSERT_EQ(conv.Start(0, info.durationMs, out.c_str()), 0);
    // Well past what the 2 s of the recording make: the step of the leap is under way.
    constexpr int64_t kInLeapBytes = 1 << 20;
    while (GetFileSizeByName(out) < kInLeapBytes &&
           progress.Count(CONVERT_ENDED) + progress.Count(CONVERT_FAILED) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(conv.Stop(), 0);
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 0);
    EXPECT_LT(GetFileSizeByName(out), 16 * kInLeapBytes);
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(Value(streams[0], "codec_tag_string"), "xvid");
    conv.Close();
}
#endif

#ifdef HAVE_BIRCH_WRITER
// A packet-container recording holds every channel in a main stream and a smaller
// sub-stream; a conversion, copied or tiled, hands over the main stream: its picture size is
// the one reported at opening and the one written, and every picture is the channel's own,
// in order.
struct MainStreamCase {
    const char* name;
    int reencode;
    std::vector<int> channels;
};

void PrintTo(const MainStreamCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertMainStream : public ConvertTest, public testing::WithParamInterface<MainStreamCase> {};

TEST_P(ConvertMainStream, ReadsTheMainStreamOfEveryChannel) {
    constexpr const char* kBirchKey = "libsorvat_larch_birch.so";
    if (!CAVFileMgr::GetInstance()->Find(kBirchKey))
        GTEST_SKIP() << "the packet-container plug-in is not built";
    const MainStreamCase& c = GetParam();
    constexpr int kSeconds = 2;
    constexpr int kFps = 25;
    constexpr int kMainW = 352, kMainH = 288;
    RecordingPlan plan;
    plan.channels = 4;
    plan.durationMs = kSeconds * 1000;
    plan.width = kMainW;
    plan.height = kMainH;
    plan.fps = kFps;
    plan.audio = "none";
    plan.gps = false;
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(BirchRecorderFormat().Write(m_dir.path(), plan, &files, &error)) << error;
    ASSERT_EQ(files.size(), 1u);

    Paths p(std::vector<std::string>(c.channels.size(), files[0]));
    p.channels = c.channels;
    CAVConvert conv;
    std::vector<int> widths(c.channels.size()), heights(c.channels.size());
    ASSERT_EQ(conv.Open(kBirchKey, p.get(), p.channels.data(), p.count(), c.reencode, 0, nullptr, 0,
                        widths.data(), heights.data()),
              0);
    for (size_t i = 0; i < c.channels.size(); ++i) {
        EXPECT_EQ(widths[i], kMainW) << "channel " << c.channels[i];
        EXPECT_EQ(heights[i], kMainH) << "channel " << c.channels[i];
    }
    Progress progress;
    conv.SetCallBack(&progress, &Progress::OnProgress);
    const std::string out = m_dir.file(c.reencode ? "tiled.mp4" : "copy.avi");
    ASSERT_EQ(conv.Start(0, kSeconds * 1000, out.c_str()), 0);
    ASSERT_TRUE(progress.WaitForEnd());
    EXPECT_EQ(conv.Stop(), 0);
    conv.Close();
    EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);

    const int columns = static_cast<int>(c.channels.size());
    const int width = kMainW * columns;
    const auto streams = convtest::ProbeStreams(out);
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(Value(streams[0], "width"), std::to_string(width)) << Describe(streams[0]);
    EXPECT_EQ(Value(streams[0], "height"), std::to_string(kMainH)) << Describe(streams[0]);
    const auto frames = convtest::DecodeVideo(m_dir, out, width, kMainH);
    ASSERT_EQ(frames.size(), static_cast<size_t>(kSeconds * kFps));
    for (size_t k = 0; k < frames.size(); ++k) {
        for (int tile = 0; tile < columns; ++tile) {
            int tag = -1;
            const int number = SyntheticPicture::ReadFrameNumber(frames[k].data() + tile * kMainW,
                                                                 width, kMainW, kMainH, &tag);
            EXPECT_EQ(number, static_cast<int>(k)) << "picture " << k << " tile " << tile;
            EXPECT_EQ(tag, c.channels[static_cast<size_t>(tile)])
                << "picture " << k << " tile " << tile;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ConvertMainStream,
                         testing::Values(MainStreamCase{"CopyOneChannel", 0, {2}},
                                         MainStreamCase{"TiledTwoChannels", 1, {1, 3}}),
                         [](const testing::TestParamInfo<MainStreamCase>& info) {
                             return info.param.name;
                         });
#endif

// Truncated sources and hostile sizes and offsets: every conversion either refuses to open
// or runs to an end and finishes its file; the source is never written.
TEST_F(ConvertTest, DamagedSourcesConvertOrFailCleanly) {
    const convtest::Recording r = convtest::MakeRecording(1);
    std::vector<uint8_t> bytes;
    AspenFileMap map;
    std::string error;
    ASSERT_TRUE(AspenWriter::Build(r.rec, &bytes, &map, &error)) << error;
    const auto table =
        testsupport::MakeDamagedFiles(bytes, testsupport::SitesOf(map.SelectedBoundaries(1)),
                                      testsupport::SitesOf(map.SelectedFields(1)));
    ASSERT_GT(table.size(), 20u);
    int converted = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        const std::string src = m_dir.file("damaged.avi");
        ASSERT_TRUE(testsupport::WriteFileBytes(src, table[i].bytes));
        const uint64_t digest = testsupport::FileDigest(src);
        Paths p({src});
        CAVConvert conv;
        if (conv.Open(kAspenKey, p.get(), p.channels.data(), 1, i % 2, 0, nullptr, 0, nullptr,
                      nullptr) == 0) {
            Progress progress;
            conv.SetCallBack(&progress, &Progress::OnProgress);
            const std::string out = m_dir.file("out.avi");
            ASSERT_EQ(conv.Start(0, 1000, out.c_str()), 0);
            ASSERT_TRUE(progress.WaitForEnd());
            EXPECT_EQ(progress.Count(CONVERT_ENDED), 1);
            EXPECT_EQ(conv.Stop(), 0);
            // A finished file: its sizes as written, its "movi" list in place.
            const std::vector<uint8_t> b = testsupport::ReadFileBytes(out);
            ASSERT_GT(b.size(), kAviHeaderBytes);
            EXPECT_EQ(LoadLE32(b.data() + 4), b.size() - 8);
            EXPECT_EQ(std::memcmp(b.data() + kAviMoviListOffset + 8, "movi", 4), 0);
            ++converted;
        }
        conv.Close();
        EXPECT_EQ(testsupport::FileDigest(src), digest);
    }
    EXPECT_GT(converted, 0);
}

TEST_F(ConvertTest, RefusedOpensAndOutputs) {
    convtest::Recording small = convtest::MakeRecording(1);
    const std::string a = convtest::WriteRecording(m_dir, "a.avi", small);
    const std::string b = convtest::WriteRecording(m_dir, "b.avi", small);
    ClipSpec cif;
    cif.width = 352;
    cif.height = 288;
    std::string error;
    convtest::Recording big = convtest::MakeRecording(1);
    big.rec.video = ClipEncoder::Get(cif, &error);
    const std::string c = convtest::WriteRecording(m_dir, "c.avi", big);
    const uint64_t digest = testsupport::FileDigest(a);

    CAVConvert conv;
    Paths two({a, b});
    // Copy mode writes one channel per file.
    EXPECT_EQ(
        conv.Open(kAspenKey, two.get(), two.channels.data(), 2, 0, 0, nullptr, 0, nullptr, nullptr),
        1);
    // Tiles need one size, or one side in common.
    Paths mixed({a, c});
    EXPECT_EQ(conv.Open(kAspenKey, mixed.get(), mixed.channels.data(), 2, 1, 0, nullptr, 0, nullptr,
                        nullptr),
              1);
    Paths eleven(std::vector<std::string>(11, a));
    EXPECT_EQ(conv.Open(kAspenKey, eleven.get(), eleven.channels.data(), 11, 1, 0, nullptr, 0,
                        nullptr, nullptr),
              1);
    Paths missing({m_dir.file("missing.avi")});
    EXPECT_NE(conv.Open(kAspenKey, missing.get(), missing.channels.data(), 1, 0, 0, nullptr, 0,
                        nullptr, nullptr),
              0);
    EXPECT_EQ(conv.Start(0, 1000, m_dir.file("x.avi").c_str()), 1);  // nothing open
    // A slot the path fills to its last byte has no room for its end: refused, not cut (cut,
    // it would name a file that exists).
    std::string slot = m_dir.path() + std::string(AV_PATH_SIZE, '/');
    slot.replace(AV_PATH_SIZE - 6, 5, "a.avi");
    slot[AV_PATH_SIZE - 1] = 'X';
    slot.resize(AV_PATH_SIZE);
    int zero = 0;
    EXPECT_EQ(conv.Open(kAspenKey, reinterpret_cast<const char(*)[AV_PATH_SIZE]>(slot.data()),
                        &zero, 1, 0, 0, nullptr, 0, nullptr, nullptr),
              1);

    Paths one({a});
    int width = 0, height = 0;
    ASSERT_EQ(
        conv.Open(kAspenKey, one.get(), one.channels.data(), 1, 0, 0, nullptr, 0, &width, &height),
        0);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);
    EXPECT_STREQ(conv.GetCodecText(), "h264");
    // The recording itself (by any name) is never the output.
    EXPECT_EQ(conv.Start(0, 1000, a.c_str()), 1);
    EXPECT_EQ(conv.Start(0, 1000, (m_dir.path() + "./a.avi").c_str()), 1);
    EXPECT_EQ(conv.Start(0, 1000, m_dir.file("no/such/folder/out.avi").c_str()), 1);
    EXPECT_EQ(conv.Start(0, 1000, ""), 1);
    EXPECT_EQ(testsupport::FileDigest(a), digest);
    EXPECT_EQ(conv.Stop(), 0);  // nothing started
}

// A disk that fills up half-way: the conversion stops and says why, once, whether it copies
// or re-encodes (its writes on a thread of their own).
class ConvertWriteFailure : public ConvertTest, public testing::WithParamInterface<int> {};

TEST_P(ConvertWriteFailure, StopsAndIsReportedOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int reencode = GetParam();
    const std::string src =
        convtest::WriteRecording(m_dir, "ch01.avi", convtest::MakeRecording(10));
    const std::string out = m_dir.file("full.avi");
    // The child that runs this is a fresh run of the test with a folder of its own, which
    // its quick exit would leave behind.
    const auto finish = [&](int code) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir.path(), ignored);
        _exit(code);
    };
    auto run = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10);
        if (!convtest::LoadPlugins())
            finish(11);
        Paths p({src});
        CAVConvert conv;
        if (conv.Open(kAspenKey, p.get(), p.channels.data(), 1, reencode, 0, nullptr, 0, nullptr,
                      nullptr) != 0)
            finish(12);
        Progress progress;
        conv.SetCallBack(&progress, &Progress::OnProgress);
        if (conv.Start(0, 10000, out.c_str()) != 0)
            finish(13);
        if (!progress.WaitForEnd())
            finish(14);
        const int stopped = conv.Stop();
        const auto events = progress.Events();
        if (progress.Count(CONVERT_FAILED) != 1 || progress.Count(CONVERT_ENDED) != 0)
            finish(15);
        if (events.back() !=
            std::make_pair(static_cast<int>(CONVERT_FAILED), static_cast<int>(AVI_ERR_WRITE)))
            finish(16);
        if (stopped != 1)  // the index no longer fits either
            finish(17);
        // What was written before the limit still plays.
        if (!convtest::DecodesCleanly(out, nullptr))
            finish(18);
        finish(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, ConvertWriteFailure, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param ? "Reencode" : "Copy");
                         });

}  // namespace
