// The recording class on written recordings: what each channel delivers, the file
// information, the information blocks, seeks, key-frame steps and the audio mapping.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "ByteReader.h"
#include "ClipDecoder.h"
#include "FileMdv.h"
#include "MdvConfig.h"
#include "MdvTestFiles.h"

using namespace mdvrec;
using mdvtest::Delivered;
using mdvtest::OfType;
using mdvtest::ReadAll;
using mdvtest::Write;

namespace {

// Restores the audio mapping a test changed.
class AudioMapScope {
public:
    // Saves the current global value before setting the new one, so the destructor can put it back
    // even when a failed ASSERT ends the test early; other tests in the same process then see the
    // mapping they started with.
    explicit AudioMapScope(int value) : m_saved(MdvConfig::AudioMapValue()) {
        MdvConfig::SetAudioMapValue(value);
    }
    ~AudioMapScope() { MdvConfig::SetAudioMapValue(m_saved); }

private:
    int m_saved;
};

// Mask 0x0B is binary 1011, so channels 0, 1 and 3 are recorded with 30 frames and a key frame
// every 10, which gives each channel three key frames; sound goes to channel 0 only, and the
// caller chooses whether the writer adds an index.
MdvRecordingPlan ThreeChannels(bool index) {
    MdvRecordingPlan plan;
    plan.channelMask = 0x0B;  // channels 0, 1 and 3
    plan.frames = 30;
    plan.gop = 10;
    plan.audioMask = 0x01;
    plan.writer.index = index;
    return plan;
}

// Frame times are compared in microseconds since the Unix epoch. The cast to 64 bits comes before
// the multiply, so a seconds value near 1.7e9 cannot overflow 32 bits when it is scaled by
// 1,000,000.
uint64_t Us(const SYSTEMTIME& t) {
    return static_cast<uint64_t>(SystemTimeToUnixUtc(t)) * 1000000u;
}

// One index form for the parameterised suite: no index, an index of key frames, or an index with
// an entry for every frame. The name labels the generated test.
struct IndexCase {
    const char* name;
    bool index;
    bool indexEveryFrame;
};

// gtest uses this overload to print a failing case by its name instead of as raw bytes.
void PrintTo(const IndexCase& c, std::ostream* os) {
    *os << c.name;
}
const IndexCase kIndexCases[] = {
    {"KeyFrameIndex", true, false},
    {"FullIndex", true, true},
    {"NoIndex", false, false},
};

// Runs each test once per index form, so reading, restarting and key-frame stepping must give the
// same results whatever index the file holds.
class EveryIndexForm : public ::testing::TestWithParam<IndexCase> {
protected:
    MdvRecordingPlan Plan() const {
        MdvRecordingPlan plan = ThreeChannels(GetParam().index);
        plan.writer.indexEveryFrame = GetParam().indexEveryFrame;
        return plan;
    }
};

// Opens each recorded channel in turn. The channel must yield exactly its own clip's video units,
// in order, with the written key types and times, and those units must decode as H.264 into
// pictures that carry that channel's tag and consecutive frame numbers.
TEST_P(EveryIndexForm, EachChannelDeliversItsOwnVideoAndItDecodes) {
    auto w = Write(Plan());
    for (int channel : {0, 1, 3}) {
        SCOPED_TRACE(channel);
        CFileMdv file;
        ASSERT_EQ(file.Open(w->path.c_str(), channel, nullptr, 0, 0), 0);
        const std::vector<Delivered> frames = ReadAll(&file);
        const std::vector<Delivered> video = OfType(frames, {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO});
        const auto& clip = *w->rec.clips[static_cast<size_t>(channel)];
        ASSERT_EQ(video.size(), clip.units.size());
        ClipDecoder decoder(VideoCodec::H264);
        ASSERT_TRUE(decoder.ok()) << decoder.error();
        std::vector<DecodedPicture> pictures;
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_EQ(video[i].type, clip.units[i].key ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO);
            // Frame i is expected at the plan's start plus FrameOffsetUs(i, 25). Plan() is rebuilt
            // on each pass but always has the same start.
            EXPECT_EQ(video[i].time, Us(Plan().start) + FrameOffsetUs(static_cast<int>(i), 25));
            EXPECT_TRUE(decoder.Decode(video[i].bytes.data(), video[i].bytes.size(), &pictures))
                << decoder.error();
        }
        // Flushing drains pictures the decoder still holds back. The picture count is therefore
        // compared only after the flush, because fewer pictures may have come out before it.
        decoder.Flush(&pictures);
        ASSERT_EQ(pictures.size(), clip.units.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
            // A tag equal to the opened channel shows that no other channel's stream was mixed
            // into this one.
            EXPECT_EQ(pictures[i].tag, channel);
        }
        // Sound was recorded on channel 0 only; information frames go to every channel.
        const std::vector<Delivered> audio = OfType(frames, {AVFRAME_AUDIO});
        // Channel 0 must return every audio frame written for it and the other channels none,
        // because audioMask 0x01 records sound on channel 0 only.
        const size_t written = w->rec.FramesOf(0, FrameKind::Audio).size();
        EXPECT_EQ(audio.size(), channel == 0 ? written : 0u);
        if (channel == 0 && !audio.empty()) {
            // Compares the first delivered audio frame with VoiceFrame applied to the first
            // written audio data. The emptiness check keeps front() off an empty vector.
            EXPECT_EQ(audio.front().bytes, VoiceFrame(w->rec.audio->frames.front().data));
        }
        EXPECT_EQ(OfType(frames, {AVFRAME_INFO}).size(), w->rec.infos.size());
        // The total shows that nothing besides video, audio and information frames is delivered.
        EXPECT_EQ(frames.size(), video.size() + audio.size() + w->rec.infos.size());
    }
}

// Reads a channel to its end, calls SeekBegin and reads again. The second pass must match the
// first in count, first payload and last time, so reaching the end still leaves the file able to
// start over.
TEST_P(EveryIndexForm, SeekBeginStartsOverAfterTheEnd) {
    auto w = Write(Plan());
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 1, nullptr, 0, 0), 0);
    const std::vector<Delivered> first = ReadAll(&file);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(file.SeekBegin(), 0);
    const std::vector<Delivered> again = ReadAll(&file);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again.front().bytes, first.front().bytes);
    EXPECT_EQ(again.back().time, first.back().time);
}

// Each BackwardIFrame that returns 0 must hand back a key frame, and the ForwardIFrame right after
// it must return 1. The collected times must equal channel 3's written key-frame times in order.
// The cap of 100 ends the loop should the calls never return non-zero.
TEST_P(EveryIndexForm, KeyFrameStepsGoForwardOnlyThroughTheChannelsKeyFrames) {
    auto w = Write(Plan());
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 3, nullptr, 0, 0), 0);
    ASSERT_EQ(file.SeekBegin(), 0);
    AVFrameRecord frame{}, request{};
    std::vector<uint64_t> times;
    while (times.size() < 100 && file.BackwardIFrame(&frame, &request) == 0) {
        EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
        times.push_back(frame.time);
        EXPECT_EQ(file.ForwardIFrame(&frame, &request), 1);
    }
    std::vector<uint64_t> written;
    for (const MdvFrameRecord& f : w->rec.FramesOf(3, FrameKind::Key))
        written.push_back(f.time);
    EXPECT_EQ(times, written);
}

// The generator names each instance after its case, for example
// Forms/EveryIndexForm.SeekBeginStartsOverAfterTheEnd/FullIndex.
INSTANTIATE_TEST_SUITE_P(Forms, EveryIndexForm, ::testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileMdv, FileInformationComesFromTheBlockAndTheName) {
    MdvRecordingPlan plan = ThreeChannels(true);
    plan.fps = 12;
    plan.gop = 12;
    plan.frames = 30;  // 2.5 s: the block's end is the next whole second
    auto w = Write(plan);
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 3, nullptr, 0, 0), 0);
    PlayInfo info{};
    EXPECT_EQ(file.GetFileInfo(&info), 0);
    // These are the plan's default start fields read back from the file. The channel reported
    // below is the one passed to Open.
    EXPECT_EQ(info.start.wYear, 2024);
    EXPECT_EQ(info.start.wMonth, 3);
    EXPECT_EQ(info.start.wDay, 15);
    EXPECT_EQ(info.start.wDayOfWeek, 5);  // a Friday
    EXPECT_EQ(info.start.wHour, 10);
    EXPECT_EQ(info.start.wMinute, 30);
    EXPECT_EQ(info.start.wSecond, 0);
    // 3000 and not 2500: the reported span ends at the block's whole-second end, so lastFrameTime
    // is also expected at start plus 3,000,000 microseconds rather than at the last frame's time.
    EXPECT_EQ(info.durationMs, 3000);
    EXPECT_EQ(info.channel, 3);
    EXPECT_EQ(info.eventFlags, 0);
    EXPECT_EQ(uint64_t{info.firstFrameTime}, Us(plan.start));
    EXPECT_EQ(uint64_t{info.lastFrameTime}, Us(plan.start) + 3000000u);
    EXPECT_EQ(info.frameRate, 12);

    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    file.GetWaveFormat(&wave, &frameBytes, &audioType, &subType);
    EXPECT_EQ(audioType, 3);
    EXPECT_EQ(subType, 1);
    EXPECT_EQ(frameBytes, 1280);
    EXPECT_EQ(wave.samplesPerSec, 8000u);
    EXPECT_EQ(wave.bitsPerSample, 16);
    TerminalInfo terminal{};
    AVIOName names{};
    // Both calls must return 1 for these recordings; only the return values are checked, not the
    // filled structures.
    EXPECT_EQ(file.GetTerminalInfo(&terminal), 1);
    EXPECT_EQ(file.GetIOName(&names), 1);
}

// One route preset, the byte offset of the recorder data written into the plan, and whether an
// index is written. The four instances mix presets, both offsets and both index settings.
struct RouteCase {
    const char* route;
    uint16_t dataOffset;
    bool index;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.route << ", record data at " << c.dataOffset << (c.index ? ", indexed" : ", no index");
}

class InformationBlocks : public ::testing::TestWithParam<RouteCase> {};

// Writes 75 frames along a preset route and checks every information frame read on channel 1
// against the writer's list. Each must have the same time, a 4-byte header made of a 16-bit flag
// word and a zero word, and then exactly one GPS or G-sensor structure.
TEST_P(InformationBlocks, GpsAndGSensorValuesComeBackAsWritten) {
    MdvRecordingPlan plan = ThreeChannels(GetParam().index);
    plan.frames = 75;
    ASSERT_TRUE(RouteSpec::Preset(GetParam().route, &plan.route));
    // Blanking one fix from index 1 means exactly one of the fixes counted below must arrive with
    // valid equal to 0.
    plan.route.noFixFrom = 1;  // the second fix has no position
    plan.route.noFixCount = 1;
    plan.recordDataOffset = GetParam().dataOffset;
    auto w = Write(plan);
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 1, nullptr, 0, 0), 0);
    const std::vector<Delivered> blocks = OfType(ReadAll(&file), {AVFRAME_INFO});
    ASSERT_EQ(blocks.size(), w->rec.infos.size());
    int fixes = 0, invalid = 0, samples = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const WrittenInfo& expect = w->rec.infos[i];
        const Delivered& got = blocks[i];
        EXPECT_EQ(got.time, expect.time);
        ASSERT_GE(got.bytes.size(), 4u);
        const uint16_t flags = LoadLE16(got.bytes.data());
        EXPECT_EQ(LoadLE16(got.bytes.data() + 2), 0);
        if (expect.isGps) {
            ++fixes;
            ASSERT_EQ(flags, FRAMEINFO_GPS);
            ASSERT_EQ(got.bytes.size(), 4 + sizeof(GpsInfo));
            GpsInfo gps;
            // Uses memcpy instead of a pointer cast, because the payload at offset 4 of a byte
            // vector need not be aligned for the structure.
            std::memcpy(&gps, got.bytes.data() + 4, sizeof gps);
            // The unary plus promotes narrow fields to int, so gtest prints them as numbers and
            // not as characters.
            EXPECT_EQ(+gps.valid, +expect.gps.valid);
            invalid += gps.valid == 0;
            EXPECT_EQ(+gps.speedUnit, GPS_SPEED_UNIT_KMH);
            EXPECT_EQ(+gps.speed, +expect.gps.speed);
            EXPECT_EQ(+gps.direction, +expect.gps.direction);
            // Coordinates only have to agree within 2e-7, while speed and direction must match
            // exactly.
            EXPECT_NEAR(gps.latitude, expect.gps.latitude, 2e-7);
            EXPECT_NEAR(gps.longitude, expect.gps.longitude, 2e-7);
        } else {
            ++samples;
            ASSERT_EQ(flags, FRAMEINFO_GSENSOR);
            ASSERT_EQ(got.bytes.size(), 4 + sizeof(GSensorInfo));
            GSensorInfo g;
            std::memcpy(&g, got.bytes.data() + 4, sizeof g);
            EXPECT_EQ(+g.x, +expect.gsensor.x);
            EXPECT_EQ(+g.y, +expect.gsensor.y);
            EXPECT_EQ(+g.z, +expect.gsensor.z);
            // The divisor is expected to be 100 on every sample, whatever values were written.
            EXPECT_EQ(+g.divisor, 100);
        }
    }
    // For every route and offset there must be three fixes with one of them invalid, plus at least
    // one sensor sample.
    EXPECT_EQ(fixes, 3);
    EXPECT_EQ(invalid, 1);
    EXPECT_GT(samples, 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, InformationBlocks,
                         ::testing::Values(RouteCase{"north-east", 4, true},
                                           RouteCase{"south-west", 4, true},
                                           RouteCase{"greenwich", 12, false},
                                           RouteCase{"equator", 12, true}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // dash is removed. "north-east" at offset 4 with an index becomes
                             // northeast_at4, and "greenwich" without an index becomes
                             // greenwich_at12_noindex.
                             std::string name = info.param.route;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + "_at" + std::to_string(info.param.dataOffset) +
                                    (info.param.index ? "" : "_noindex");
                         });

// Every channel is positioned by the reference channel's key frames, so a seek lands each
// of them on the same moment.
TEST(FileMdv, SeeksLandOnTheLatestKeyFrameAtOrBeforeTheTime) {
    // Sixty frames with every frame in the index. With the plan's gop of 10, the key frames fall
    // at frames 0, 10, and so on up to 50.
    MdvRecordingPlan plan = ThreeChannels(true);
    plan.frames = 60;
    plan.writer.indexEveryFrame = true;
    auto w = Write(plan);
    const uint64_t t0 = Us(plan.start);
    const uint64_t key = FrameOffsetUs(10, 25);  // keys at frames 0, 10, ..., 50
    struct Case {
        uint64_t time;
        uint64_t expected;
    };
    // Each case pairs a requested time with the key frame expected. t0 + key - 1 still lands on
    // frame 0, exactly t0 + key lands on frame 10, and t0 + 3*key + 7 lands on frame 30.
    const Case cases[] = {
        {t0, t0},
        {t0 + 1, t0},
        {t0 + key - 1, t0},
        {t0 + key, t0 + key},
        {t0 + 3 * key + 7, t0 + 3 * key},
        {t0 + 100000000, t0 + 5 * key},  // past the end: the last key frame
    };
    // Channels 0 and 3 must land on the same times for each requested time.
    for (int channel : {0, 3}) {
        CFileMdv file;
        ASSERT_EQ(file.Open(w->path.c_str(), channel, nullptr, 0, 0), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.time - t0);
            // SeekIFrame takes the 64-bit microsecond time as its low and high 32-bit halves.
            ASSERT_EQ(file.SeekIFrame(static_cast<uint32_t>(c.time),
                                      static_cast<uint32_t>(c.time >> 32), 0),
                      0);
            // The second argument caps the read at one frame, which must be the key frame the seek
            // chose.
            const std::vector<Delivered> next = ReadAll(&file, 1);
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].type, AVFRAME_VIDEO_KEY);
            EXPECT_EQ(next[0].time, c.expected);
        }
    }
}

// Without an index (a recording never closed has none) the key frames are found from the
// frames at open: seeks land as with one, and before the first key frame on the first.
TEST(FileMdv, SeeksLandWithOrWithoutAnIndex) {
    // Runs the same cases with and without an index; both must give the same landing points.
    for (bool index : {true, false}) {
        SCOPED_TRACE(index);
        auto w = Write(ThreeChannels(index));
        const std::vector<MdvFrameRecord> keys = w->rec.FramesOf(1, FrameKind::Key);
        ASSERT_EQ(keys.size(), 3u);
        CFileMdv file;
        ASSERT_EQ(file.Open(w->path.c_str(), 1, nullptr, 0, 0), 0);
        // Reading three frames first moves the position away from the start, so each seek below
        // has to move it and cannot simply find it already in place.
        ASSERT_EQ(ReadAll(&file, 3).size(), 3u);
        const uint64_t start = Us(ThreeChannels(index).start);
        // A time before the start and time 0 both land on the first key frame. start + 600001 lies
        // between the second and third key frames, the third key's own time lands on the third,
        // and an hour past the start lands on the last.
        const struct {
            uint64_t time;
            size_t key;
        } cases[] = {{start - 1, 0},
                     {0, 0},
                     {start + 600001, 1},
                     {keys[2].time, 2},
                     {start + 3600000000ull, 2}};
        for (const auto& c : cases) {
            ASSERT_EQ(file.SeekIFrame(static_cast<uint32_t>(c.time),
                                      static_cast<uint32_t>(c.time >> 32), 0),
                      0);
            const std::vector<Delivered> next = ReadAll(&file, 1);
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].type, AVFRAME_VIDEO_KEY);
            EXPECT_EQ(next[0].time, keys[c.key].time);
        }
    }
}

// With close false the writer leaves the information block unfinished. The file information must
// then be built from the frames: the first time from the start, the last time from the latest
// video frame, and the duration as their difference in milliseconds.
TEST(FileMdv, AnUnclosedRecordingIsTimedFromItsFrames) {
    MdvRecordingPlan plan = ThreeChannels(true);
    plan.close = false;
    auto w = Write(plan);
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 1, nullptr, 0, 0), 0);
    PlayInfo info{};
    file.GetFileInfo(&info);
    // Its information block was never finished: the last frame gives the end.
    uint64_t lastVideo = 0;
    // Takes the latest time over key and plain video frames of every channel, ignoring audio and
    // information frames.
    for (const MdvFrameRecord& f : w->rec.frames) {
        if (f.kind == FrameKind::Key || f.kind == FrameKind::Video)
            lastVideo = std::max(lastVideo, f.time);
    }
    EXPECT_EQ(uint64_t{info.lastFrameTime}, lastVideo);
    EXPECT_EQ(info.durationMs, static_cast<int32_t>((lastVideo - Us(plan.start)) / 1000));
    EXPECT_EQ(uint64_t{info.firstFrameTime}, Us(plan.start));
    // All 30 video frames of channel 1 must still be readable, both before and after SeekBegin.
    EXPECT_EQ(OfType(ReadAll(&file), {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO}).size(), 30u);
    EXPECT_EQ(file.SeekBegin(), 0);
    EXPECT_EQ(OfType(ReadAll(&file), {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO}).size(), 30u);
}

// The global mapping value, the channel opened, and whether that channel should deliver channel
// 0's sound.
struct MappingCase {
    int value;
    int channel;
    bool getsSound;
};

void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << "VALUE " << c.value << ", channel " << c.channel;
}

class AudioMapping : public ::testing::TestWithParam<MappingCase> {};

// Records channels 0, 1 and 4 (mask 0x13) with sound on channel 0 only. Channel 4 gets channel 0's
// audio frames only under value 1, channel 1 never gets them, channel 0 always does, and the video
// count is unaffected.
TEST_P(AudioMapping, ChannelFourPlaysChannelZerosSoundOnlyWhenSwitchedOn) {
    const MappingCase& c = GetParam();
    // Held for the whole test, so the value is in force during Write, Open and reading, and is
    // restored afterwards.
    AudioMapScope scope(c.value);
    MdvRecordingPlan plan;
    plan.channelMask = 0x13;  // channels 0, 1 and 4
    plan.frames = 25;
    plan.audioMask = 0x01;
    auto w = Write(plan);
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), c.channel, nullptr, 0, 0), 0);
    const std::vector<Delivered> frames = ReadAll(&file);
    const std::vector<Delivered> audio = OfType(frames, {AVFRAME_AUDIO});
    EXPECT_EQ(audio.size(), c.getsSound ? w->rec.FramesOf(0, FrameKind::Audio).size() : 0u);
    EXPECT_EQ(OfType(frames, {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO}).size(), 25u);
}

INSTANTIATE_TEST_SUITE_P(Values, AudioMapping,
                         ::testing::Values(MappingCase{0, 4, false}, MappingCase{1, 4, true},
                                           MappingCase{1, 1, false}, MappingCase{0, 0, true},
                                           MappingCase{1, 0, true}),
                         [](const auto& info) {
                             // Builds names such as value1_channel4 from the mapping value and the
                             // channel.
                             return "value" + std::to_string(info.param.value) + "_channel" +
                                    std::to_string(info.param.channel);
                         });

struct ReferenceCase {
    const char* name;
    uint32_t mask;
    int lateChannel;  // starts 10 frames late; -1 none
    int reference;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReferenceChannel : public ::testing::TestWithParam<ReferenceCase> {};

// Every opened channel must report the same reference channel. From SeekBegin, each channel must
// still deliver all of its own units.
TEST_P(ReferenceChannel, IsTheChannelWhoseFirstKeyFrameComesEarliest) {
    const ReferenceCase& c = GetParam();
    MdvRecordingPlan plan;
    plan.channelMask = c.mask;
    plan.frames = 40;
    plan.gop = 10;
    // Delays that channel's first frame by ten frames; in the ChannelZeroLate case this moves the
    // reference from 0 to 2.
    if (c.lateChannel >= 0)
        plan.firstFrame[static_cast<size_t>(c.lateChannel)] = 10;
    auto w = Write(plan);
    for (int channel = 0; channel < 8; ++channel) {
        if (!(c.mask & (1u << channel)))
            continue;
        SCOPED_TRACE(channel);
        CFileMdv file;
        ASSERT_EQ(file.Open(w->path.c_str(), channel, nullptr, 0, 0), 0);
        EXPECT_EQ(file.GetReferenceChannel(), c.reference);
        // Started from the reference channel's first key frame, no channel loses a frame.
        ASSERT_EQ(file.SeekBegin(), 0);
        EXPECT_EQ(OfType(ReadAll(&file), {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO}).size(),
                  w->rec.clips[static_cast<size_t>(channel)]->units.size());
    }
}

// With 0x03 (channels 0 and 1) the reference is 0, and with 0x0E (channels 1, 2 and 3) it is 1, so
// among equal starts the lowest channel wins. With 0x05 and channel 0 late, channel 2 wins, so an
// earlier start outranks a lower number.
INSTANTIATE_TEST_SUITE_P(Cases, ReferenceChannel,
                         ::testing::Values(ReferenceCase{"ChannelZero", 0x03, -1, 0},
                                           ReferenceCase{"NoChannelZero", 0x0E, -1, 1},
                                           ReferenceCase{"ChannelZeroLate", 0x05, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame header that is no frame is passed over: reading goes on at the next frame.
TEST(FileMdv, ABadFrameIsPassedOverAndPlayGoesOn) {
    // Corrupts two of channel 0's plain video frames on disk. The fourth frame's first four bytes
    // are overwritten, and a 32-bit 0x7FFFFFF0 is written 20 bytes into the thirteenth frame's
    // header.
    MdvRecordingPlan plan = ThreeChannels(true);
    auto w = Write(plan);
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(w->path);
    const std::vector<MdvFrameRecord> own = w->rec.FramesOf(0, FrameKind::Video);
    // One frame of channel 0 loses its tag, another gets a length past the end of the file.
    std::memcpy(&bytes[static_cast<size_t>(own[3].offset)], "x..x", 4);
    StoreLE32(&bytes[static_cast<size_t>(own[12].offset) + 20], 0x7FFFFFF0);
    ASSERT_TRUE(testsupport::WriteFileBytes(w->path, bytes));
    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 0, nullptr, 0, 0), 0);
    const std::vector<Delivered> video = OfType(ReadAll(&file), {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO});
    // Exactly two frames lost shows that each bad frame costs only itself and reading picks up at
    // the frame after it, through to the last written one.
    ASSERT_EQ(video.size(), w->rec.clips[0]->units.size() - 2);
    EXPECT_EQ(video.back().time, own.back().time);
}

}  // namespace
