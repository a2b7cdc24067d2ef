/*
 * Checks the playback reader CFileAsf against recordings made by the test writer, either whole
 * planned recordings from WriteBirchRecording or packets written one at a time through
 * BirchWriter. Frames come through ReadFrame and are copied into Frame values. The writer's opaque
 * video payloads carry their channel, stream and frame number, so each test can tell which packet
 * it was given. The tests cover real H.264 decoding of every channel and stream, header
 * information, failed opens, stream switches by the sound marker, voice frames, GPS and G-sensor
 * blocks, status-code event bits, and key-frame seeks and steps in a shared fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "BirchClipSource.h"
#include "BirchInfoRecord.h"
#include "BirchWriter.h"
#include "ByteReader.h"
#include "ClipDecoder.h"
#include "FileAsf.h"
#include "HiVoice.h"
#include "TestSupport.h"

using namespace birchrec;
using testsupport::TempDir;

namespace {

// type stays -1 until a read fills it.
struct Frame {
    int type = -1;
    uint64_t time = 0;
    std::vector<uint8_t> data;
};

// A request type of AVFRAME_REQ_SOUND asks for the main stream and 0 asks for the sub-stream. The
// stream tests show the reader following whichever the latest request names.
AVFrameRecord Request(bool main) {
    AVFrameRecord r{};
    r.type = main ? AVFRAME_REQ_SOUND : 0;
    return r;
}

// Any nonzero return ends reading. The payload is copied into the Frame so the caller owns its
// bytes whatever later calls do with the reader's buffer.
bool Read(CFileAsf* file, bool main, Frame* out) {
    AVFrameRecord frame{};
    AVFrameRecord request = Request(main);
    if (file->ReadFrame(&frame, &request) != 0)
        return false;
    out->type = frame.type;
    out->time = frame.time;
    out->data.assign(frame.data, frame.data + frame.length);
    return true;
}

// One Frame is reused for every read; push_back keeps a copy of each.
std::vector<Frame> ReadAll(CFileAsf* file, bool main) {
    std::vector<Frame> frames;
    Frame f;
    while (Read(file, main, &f))
        frames.push_back(f);
    return frames;
}

// Channel, stream and frame number of an opaque payload of the writer.
struct Opaque {
    int channel, stream, frame;
};
// Payload bytes 4, 8 and 12 hold channel, stream and frame as little-endian 32-bit values. Shorter
// payloads are flagged and return -1 for all three, so callers' comparisons fail instead of
// reading past the data.
Opaque Identify(const Frame& f) {
    EXPECT_GE(f.data.size(), 16u);
    if (f.data.size() < 16)
        return {-1, -1, -1};
    return {static_cast<int>(LoadLE32(&f.data[4])), static_cast<int>(LoadLE32(&f.data[8])),
            static_cast<int>(LoadLE32(&f.data[12]))};
}

struct Layout {
    int channels;
    int streams;
    bool closed;
};

void PrintTo(const Layout& c, std::ostream* os) {
    *os << c.channels << " channels in " << c.streams << " streams, "
        << (c.closed ? "closed" : "never closed");
}

class FileAsfPlay : public ::testing::TestWithParam<Layout> {};

// Every channel in every stream plays as real, decodable video of that channel and stream,
// whether the recorder closed the file or not, and the file is never written.
TEST_P(FileAsfPlay, EveryChannelAndStreamDecodesAsWritten) {
    // ClipVideoSource gives the writer decodable H.264 clips whose pictures carry the channel as
    // their tag plus their frame number, so each decoded picture shows where it came from.
    const Layout layout = GetParam();
    constexpr int kFrames = 30;
    TempDir dir;
    const std::string path = dir.file("R20240315-103000-0010.264");
    BirchRecordingPlan plan;
    plan.channels = layout.channels;
    plan.streams = layout.streams;
    plan.frames = kFrames;
    plan.gop = 10;
    plan.close = layout.closed;
    plan.statusCodes = {45};
    std::string error;
    plan.video =
        ClipVideoSource({plan.channels, plan.streams, kFrames, plan.fps, plan.gop}, &error);
    ASSERT_TRUE(plan.video) << error;
    ASSERT_TRUE(WriteBirchRecording(path, plan));
    const uint64_t digest = testsupport::FileDigest(path);

    for (int channel = 0; channel < layout.channels; ++channel) {
        for (bool main : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "channel " << channel << (main ? " main" : " sub"));
            CFileAsf file;
            ASSERT_EQ(file.Open(path.c_str(), channel, nullptr, 0, 0), 0);
            const std::vector<Frame> frames = ReadAll(&file, main);
            // Only a two-stream file has a separate sub-stream. With one stream, the sub reading
            // is expected to give main-width pictures.
            const bool sub = !main && layout.streams == 2;
            ClipDecoder decoder(VideoCodec::H264);
            ASSERT_TRUE(decoder.ok()) << decoder.error();
            std::vector<DecodedPicture> pictures;
            int infoBlocks = 0;
            // Frames of any type above AVFRAME_VIDEO skip the decoder, and information blocks
            // among them are counted.
            for (const Frame& f : frames) {
                ASSERT_LE(f.type, 3);
                if (f.type == AVFRAME_INFO)
                    ++infoBlocks;
                if (f.type > AVFRAME_VIDEO)
                    continue;
                EXPECT_TRUE(decoder.Decode(f.data.data(), f.data.size(), &pictures))
                    << decoder.error();
            }
            decoder.Flush(&pictures);
            // All 30 frames must come out as pictures after the flush, numbered 0 to 29 in order,
            // so no frame of the channel is lost or repeated.
            ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
            for (size_t i = 0; i < pictures.size(); ++i) {
                EXPECT_EQ(pictures[i].tag, channel);
                EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
                EXPECT_EQ(pictures[i].width, sub ? kSubWidth : kMainWidth);
                EXPECT_FALSE(pictures[i].corrupt);
            }
            EXPECT_EQ(infoBlocks, 4);  // GPS and G-sensor at 0 s and 1 s
        }
    }
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FileAsfPlay,
                         ::testing::Values(Layout{1, 1, true}, Layout{4, 2, true},
                                           Layout{8, 2, true}, Layout{2, 2, false}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             // Layout{4, 2, true} becomes 4Channels2StreamsClosed.
                             const Layout& l = info.param;
                             return std::to_string(l.channels) + "Channels" +
                                    std::to_string(l.streams) + "Streams" +
                                    (l.closed ? "Closed" : "NeverClosed");
                         });

TEST(FileAsf, OpenFillsFileInformationFromTheHeader) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchRecordingPlan plan;
    plan.channels = 2;
    plan.frames = 100;
    plan.statusCodes = {1, 45, 3, 90};
    ASSERT_TRUE(WriteBirchRecording(path, plan));
    CFileAsf file;
    ASSERT_EQ(file.Open(path.c_str(), 1, nullptr, 0, 0), 0);
    PlayInfo info{};
    file.GetFileInfo(&info);
    EXPECT_EQ(info.start.wYear, 2024);
    EXPECT_EQ(info.start.wMonth, 3);
    EXPECT_EQ(info.start.wDay, 15);
    EXPECT_EQ(info.start.wHour, 10);
    EXPECT_EQ(info.start.wMinute, 30);
    EXPECT_EQ(info.start.wSecond, 0);
    EXPECT_EQ(int32_t{info.channel}, 1);
    // 100 frames at 40 ms each span 99 intervals from the first frame to the last, which is 3960
    // ms.
    EXPECT_EQ(int32_t{info.durationMs}, 99 * 40);
    EXPECT_EQ(uint64_t{info.firstFrameTime}, MicrosFromSystemTime(plan.start));
    EXPECT_EQ(info.frameRate, 25);
    // Codes 1, 45 and 90 give 0x2, 0x8 and 0x100, as in the mapping test; code 3 adds no bit.
    EXPECT_EQ(info.eventFlags, 0x2 | 0x8 | 0x100);

    TerminalInfo terminal{};
    EXPECT_EQ(file.GetTerminalInfo(&terminal), 1);  // filled, not marked valid
    EXPECT_STREQ(terminal.text1, "MDVR-0042");
    EXPECT_STREQ(terminal.text3, "PLATE-A123");
    // audioType starts at -5, so the check shows that GetWaveFormat wrote the 0.
    int frameBytes = 0, audioType = -5, subType = 0;
    AVWaveFormat wave{};
    file.GetWaveFormat(&wave, &frameBytes, &audioType, &subType);
    EXPECT_EQ(audioType, 0);
    EXPECT_EQ(wave.samplesPerSec, 8000u);
}

// Every failed open returns -1, whether the file is not a recording, is missing, or its path is
// null or 300 characters long. The object then stays unopened, and each read or seek answers 1.
TEST(FileAsf, UnopenableFilesReportTheContainerCode) {
    TempDir dir;
    testsupport::WriteFileText(dir.file("text.264"), "not a recording");
    CFileAsf file;
    EXPECT_EQ(file.Open(dir.file("text.264").c_str(), 0, nullptr, 0, 0), -1);
    EXPECT_EQ(file.Open(dir.file("missing.264").c_str(), 0, nullptr, 0, 0), -1);
    EXPECT_EQ(file.Open(nullptr, 0, nullptr, 0, 0), -1);
    EXPECT_EQ(file.Open(std::string(300, 'a').c_str(), 0, nullptr, 0, 0), -1);
    AVFrameRecord frame{}, request{};
    EXPECT_EQ(file.ReadFrame(&frame, &request), 1);
    EXPECT_EQ(file.SeekBegin(), 1);
    EXPECT_EQ(file.SeekIFrame(0, 0, 0), 1);
    EXPECT_EQ(file.BackwardIFrame(&frame, &request), 1);
    EXPECT_EQ(file.ForwardIFrame(&frame, &request), 1);
}

// The sound marker asks for the main stream; each switch starts at a key frame of the
// stream switched to.
TEST(FileAsf, StreamSwitchesWaitForAKeyFrameOfTheNewStream) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchRecordingPlan plan;
    plan.streams = 2;
    plan.frames = 40;
    plan.gop = 10;
    // With no GPS, G-sensor or audio packets, every frame read is video, so frame numbers advance
    // by one per read.
    plan.gps = plan.gsensor = plan.audio = false;
    ASSERT_TRUE(WriteBirchRecording(path, plan));
    CFileAsf file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);

    // Without the marker: the sub-stream from the first packet.
    Frame f;
    // Five reads without the marker give sub-stream frames 0 to 4.
    std::vector<Opaque> seen;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Read(&file, false, &f));
        seen.push_back(Identify(f));
        EXPECT_EQ(seen.back().stream, 1);
    }
    EXPECT_EQ(seen.front().frame, 0);
    // With the marker: the sub-stream goes on up to frame 9, the main stream starts at its
    // key frame 10.
    for (int i = 5; i < 15; ++i) {
        ASSERT_TRUE(Read(&file, true, &f));
        const Opaque o = Identify(f);
        EXPECT_EQ(o.frame, i);
        EXPECT_EQ(o.stream, i < 10 ? 1 : 0);
        if (i == 10) {
            EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
        }
    }
    // Without it again: the main stream up to its frame 20, whose key frame comes first in
    // the file, then the sub-stream from its own key frame 20.
    std::vector<std::pair<int, int>> order;  // (stream, frame)
    // The main stream's key frame 20 lies before the sub-stream's key frame 20 in the file, so
    // switching back still delivers main frame 20 before sub frame 20.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(Read(&file, false, &f));
        order.emplace_back(Identify(f).stream, Identify(f).frame);
        if (order.back() == std::make_pair(1, 20)) {
            EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
        }
    }
    const std::vector<std::pair<int, int>> expected = {{0, 15}, {0, 16}, {0, 17}, {0, 18}, {0, 19},
                                                       {0, 20}, {1, 20}, {1, 21}, {1, 22}, {1, 23}};
    EXPECT_EQ(order, expected);
}

// Flagged packets of stream 0 belong to the sub-stream's reading.
TEST(FileAsf, FlaggedStreamZeroPacketsGoWithTheSubStream) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    // Four packets at one second: key frames of streams 0 and 1, then two stream-0 audio packets
    // one microsecond apart, the second carrying flag 0x10.
    BirchWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const std::vector<uint8_t> key = OpaqueVideoPayload(0, 0, 0, true);
    const std::vector<uint8_t> subKey = OpaqueVideoPayload(0, 1, 0, true);
    const uint8_t audio[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(writer.WritePacket(kKeyFrame, 0x00, 0, 1000000, key.data(), key.size()));
    ASSERT_TRUE(writer.WritePacket(kKeyFrame, 0x00, 1, 1000000, subKey.data(), subKey.size()));
    ASSERT_TRUE(writer.WritePacket(kAudio, 0x00, 0, 1000000, audio, sizeof(audio)));
    ASSERT_TRUE(writer.WritePacket(kAudio, 0x10, 0, 1000001, audio, sizeof(audio)));
    ASSERT_TRUE(writer.Close());
    // Each reading gets its own stream's key frame and one audio frame. The main stream gets the
    // unflagged one at 1000000 and the sub-stream gets the 0x10-flagged one at 1000001.
    for (bool main : {true, false}) {
        CFileAsf file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        const std::vector<Frame> frames = ReadAll(&file, main);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(Identify(frames[0]).stream, main ? 0 : 1);
        EXPECT_EQ(frames[1].type, AVFRAME_AUDIO);
        EXPECT_EQ(frames[1].time, main ? 1000000u : 1000001u);
    }
}

// Audio frames are records of G.726 voice frames that the engine's voice decoder takes
// (a 104-byte frame selects 40 kbit/s), and they carry the tone.
TEST(FileAsf, AudioFramesDecodeAsVoiceFrames) {
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchRecordingPlan plan;
    plan.channels = 2;
    plan.frames = 25;
    ASSERT_TRUE(WriteBirchRecording(path, plan));
    CFileAsf file;
    ASSERT_EQ(file.Open(path.c_str(), 1, nullptr, 0, 0), 0);
    // The decoder state is sized and reset for G.726 at 40 kbit/s, matching the 104-byte frames.
    std::vector<uint8_t> state(static_cast<size_t>(HI_VOICE_StateBytes(HI_VOICE_G726_40)));
    ASSERT_EQ(HI_VOICE_DecReset(state.data(), HI_VOICE_G726_40), HI_VOICE_SUCCESS);
    std::vector<int16_t> pcm;
    for (const Frame& f : ReadAll(&file, false)) {
        if (f.type != AVFRAME_AUDIO)
            continue;
        // Each audio frame is a run of 104-byte voice frames, so the third byte of each must be
        // 50, since 50 * 2 + 4 = 104.
        for (size_t at = 0; at < f.data.size();) {
            ASSERT_EQ(f.data[at + 2] * 2 + 4, 104);
            int16_t out[HI_VOICE_MAX_SAMPLES];
            uint16_t samples = 0;
            ASSERT_EQ(HI_VOICE_DecodeFrame(state.data(), &f.data[at], out, &samples,
                                           static_cast<uint32_t>(f.data.size() - at)),
                      HI_VOICE_SUCCESS);
            pcm.insert(pcm.end(), out, out + samples);
            at += 104;
        }
    }
    HI_VOICE_DecFree(state.data());
    // 25 video frames at 40 ms make one second: 8000 samples at 8000 Hz, or 320 per frame. A peak
    // above 4000 shows a tone rather than silence.
    EXPECT_EQ(pcm.size(), 25u * 320);
    int peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 4000);
}

struct GpsCase {
    const char* name;
    double latitude;
    double longitude;
};

// Positions come back as written in every hemisphere, east of 128 degrees included.
TEST(FileAsf, GpsAndGSensorRecordsBecomeInformationBlocks) {
    const GpsCase cases[] = {
        {"north-east", 22.543123, 114.057912}, {"east of 128", 35.6812, 139.7671},
        {"near 180", -16.5, 179.99},           {"south-east", -33.868820, 151.209296},
        {"north-west", 40.712776, -74.005974}, {"south-west", -12.046374, -77.042793},
        {"west of 128", 61.2181, -149.9003},   {"greenwich", 51.4779, -0.0015},
    };
    TempDir dir;
    const std::string path = dir.file("rec.264");
    BirchWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const std::vector<uint8_t> key = OpaqueVideoPayload(0, 0, 0, true);
    ASSERT_TRUE(writer.WritePacket(kKeyFrame, 0, 0, 1000000, key.data(), key.size()));
    uint64_t t = 1000000;
    for (const GpsCase& c : cases) {
        // In the order checked below: valid, speed unit 1, speed 6543, latitude, longitude,
        // direction 271.
        BirchGpsFix fix{true, 1, 6543, c.latitude, c.longitude, 271};
        ASSERT_TRUE(writer.WriteGps(0, 0, ++t, fix));
    }
    ASSERT_TRUE(writer.WriteGps(0, 0, ++t, BirchGpsFix{false, 2, 1234, 10.0, 20.0, 90}));
    ASSERT_TRUE(writer.WriteGSensor(0, 0, ++t, -120, 45, 1010));
    ASSERT_TRUE(writer.Close());

    CFileAsf file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<Frame> frames = ReadAll(&file, true);
    // The key frame, the eight fixes, the no-fix record and the G-sensor record.
    ASSERT_EQ(frames.size(), std::size(cases) + 3);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Frame& f = frames[i + 1];
        ASSERT_EQ(f.type, AVFRAME_INFO);
        ASSERT_EQ(f.data.size(), 4 + sizeof(GpsInfo));
        EXPECT_EQ(LoadLE16(f.data.data()), FRAMEINFO_GPS);
        GpsInfo gps;
        std::memcpy(&gps, f.data.data() + 4, sizeof(gps));
        EXPECT_EQ(gps.valid, 1);
        EXPECT_NEAR(gps.latitude, cases[i].latitude, 2e-7);
        EXPECT_NEAR(gps.longitude, cases[i].longitude, 2e-7);
        EXPECT_EQ(gps.speed, 6543);
        EXPECT_EQ(gps.speedUnit, 1);
        EXPECT_EQ(gps.direction, 271);
    }
    // No fix: flags 1, valid 0, speed and unit still copied.
    const Frame& noFix = frames[std::size(cases) + 1];
    GpsInfo gps;
    std::memcpy(&gps, noFix.data.data() + 4, sizeof(gps));
    EXPECT_EQ(LoadLE16(noFix.data.data()), FRAMEINFO_GPS);
    EXPECT_EQ(gps.valid, 0);
    EXPECT_EQ(gps.speed, 1234);
    EXPECT_EQ(gps.speedUnit, 2);
    EXPECT_EQ(double{gps.latitude}, 0.0);
    // G-sensor: flags 2, one entry with divisor 0.
    const Frame& g = frames.back();
    ASSERT_EQ(g.data.size(), 4 + sizeof(GSensorInfo));
    EXPECT_EQ(LoadLE16(g.data.data()), FRAMEINFO_GSENSOR);
    GSensorInfo sensor;
    std::memcpy(&sensor, g.data.data() + 4, sizeof(sensor));
    EXPECT_EQ(sensor.x, -120);
    EXPECT_EQ(sensor.y, 45);
    EXPECT_EQ(sensor.z, 1010);
    EXPECT_EQ(sensor.divisor, 0);
}

TEST(FileAsf, ShortOrUnknownRecordsGiveAnEmptyOrPartialBlock) {
    FrameInfoBlock block;
    // An unknown record type gives only the 4-byte block head, with flags 0.
    const uint8_t unknown[8] = {7, 0, 8, 0};
    EXPECT_EQ(BuildBirchInfoBlock(unknown, sizeof(unknown), &block), 4u);
    EXPECT_EQ(block.flags, 0);
    // A GPS record whose length field is below 40 is no GPS record.
    std::vector<uint8_t> gps = MakeGpsRecord(BirchGpsFix{});
    // The record's 16-bit length field sits at bytes 2 and 3.
    StoreLE16(gps.data() + 2, 39);
    EXPECT_EQ(BuildBirchInfoBlock(gps.data(), static_cast<uint32_t>(gps.size()), &block), 4u);
    // A G-sensor record cut after x: the missing axes read as zero.
    const std::vector<uint8_t> g = MakeGSensorRecord(5, 6, 7);
    // Six bytes keep the 4-byte record head and x. The block still comes back at full size, with y
    // and z zero.
    EXPECT_EQ(BuildBirchInfoBlock(g.data(), 6, &block), 4 + sizeof(GSensorInfo));
    GSensorInfo sensor;
    std::memcpy(&sensor, block.parts, sizeof(sensor));
    EXPECT_EQ(sensor.x, 5);
    EXPECT_EQ(sensor.y, 0);
    EXPECT_EQ(sensor.z, 0);
}

TEST(FileAsf, StatusCodesMapToEventBits) {
    // Codes at the ends of each range are tested: 32 and 36 give 0x20 while 31 and 37 give
    // nothing, and codes from 100 up give nothing.
    const struct {
        uint8_t code;
        int32_t bits;
    } cases[] = {{0, 0},     {1, 0x2},   {2, 0},      {31, 0},     {32, 0x20},  {36, 0x20},
                 {37, 0},    {40, 0x4},  {42, 0x4},   {43, 0},     {44, 0x10},  {45, 0x8},
                 {48, 0x40}, {49, 0x40}, {53, 0x200}, {56, 0x200}, {60, 0x400}, {69, 0x400},
                 {70, 0x80}, {79, 0x80}, {80, 0x800}, {89, 0x800}, {90, 0x100}, {99, 0x100},
                 {100, 0},   {255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BirchStatusEventBits(c.code), c.bits) << int(c.code);
}

// A recording of two channels in two streams, key frames every 10 frames, with status
// packets in the index: seeks and steps land on the opened channel's key frames only.
class FileAsfSteps : public ::testing::Test {
protected:
    // Channel 1 is opened. With 50 frames and gop 10, its key frames in each stream are 0, 10, 20,
    // 30 and 40.
    void SetUp() override {
        path_ = dir_.file("rec.264");
        BirchRecordingPlan plan;
        plan.channels = 2;
        plan.streams = 2;
        plan.frames = 50;
        plan.gop = 10;
        // Status codes 1 and 33 carry channel 1 in their low bits (33 with a flag bit).
        plan.statusCodes = {1, 33};
        ASSERT_TRUE(WriteBirchRecording(path_, plan));
        t0_ = MicrosFromSystemTime(plan.start);
        ASSERT_EQ(file_.Open(path_.c_str(), 1, nullptr, 0, 0), 0);
    }
    // 40 ms per frame, so At(25) is t0 plus 1,000,000 µs.
    uint64_t At(int frame) const { return t0_ + 40000u * static_cast<uint64_t>(frame); }
    // The 64-bit time is passed as low and high 32-bit halves.
    int Seek(uint64_t time) {
        return file_.SeekIFrame(static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32), 0);
    }
    // Repeats a step until it fails; the frame numbers of the key frames delivered.
    std::vector<int> StepAll(bool later, bool main, int expectStream) {
        // later picks BackwardIFrame, which moves toward later key frames, and otherwise
        // ForwardIFrame, which moves toward earlier ones. 100 tries bound the walk, and each step
        // must give a key frame of channel 1 in expectStream.
        std::vector<int> frames;
        for (int i = 0; i < 100; ++i) {
            AVFrameRecord frame{};
            AVFrameRecord request = Request(main);
            const int rc = later ? file_.BackwardIFrame(&frame, &request)
                                 : file_.ForwardIFrame(&frame, &request);
            if (rc != 0)
                break;
            Frame f{frame.type, frame.time, {frame.data, frame.data + frame.length}};
            EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
            const Opaque o = Identify(f);
            EXPECT_EQ(o.channel, 1);
            EXPECT_EQ(o.stream, expectStream);
            frames.push_back(o.frame);
        }
        return frames;
    }

    TempDir dir_;
    std::string path_;
    uint64_t t0_ = 0;
    CFileAsf file_;
};

// An offset of 33 frames plus 7 µs lands on key frame 30. Offsets before the start clamp to key
// frame 0, and offsets past the end clamp to 40.
TEST_F(FileAsfSteps, SeekGoesToTheChannelsLastKeyFrameAtOrBeforeTheTime) {
    // Before the first key frame the seek lands on it, past the last on the last.
    const struct {
        int64_t offsetUs;
        int keyFrame;
    } cases[] = {{-1, 0},          {-600000000, 0},  {0, 0},
                 {40000 * 9, 0},   {40000 * 10, 10}, {40000 * 33 + 7, 30},
                 {40000 * 40, 40}, {40000 * 49, 40}, {40000 * 1000, 40}};
    Frame f;
    ASSERT_TRUE(Read(&file_, false, &f));  // settles on the sub-stream
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetUs);
        const uint64_t time = t0_ + static_cast<uint64_t>(c.offsetUs);
        ASSERT_EQ(Seek(time), 0);
        // The read after each seek gives the key frame itself, from the sub-stream already being
        // read.
        ASSERT_TRUE(Read(&file_, false, &f));
        EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
        const Opaque o = Identify(f);
        EXPECT_EQ(o.channel, 1);
        EXPECT_EQ(o.stream, 1);
        EXPECT_EQ(o.frame, c.keyFrame);
    }
}

TEST_F(FileAsfSteps, StepsDeliverOnlyTheChannelsKeyFramesInOrder) {
    EXPECT_EQ(StepAll(false, false, 1), std::vector<int>{});  // nothing before the start
    // Stepping later from the start visits every sub-stream key frame, 0 to 40.
    EXPECT_EQ(StepAll(true, false, 1), (std::vector<int>{0, 10, 20, 30, 40}));
    // Back from the last key frame delivered: the ones before it.
    EXPECT_EQ(StepAll(false, false, 1), (std::vector<int>{30, 20, 10, 0}));
    // The marker steps through the main stream, whose key frame 0 lies before the position.
    EXPECT_EQ(StepAll(true, true, 0), (std::vector<int>{10, 20, 30, 40}));
    // Steps without the marker stay in the stream last delivered.
    EXPECT_EQ(StepAll(false, false, 0), (std::vector<int>{30, 20, 10, 0}));
}

TEST_F(FileAsfSteps, ReadingGoesOnAfterTheKeyFrameAStepDelivered) {
    Frame f;
    ASSERT_TRUE(Read(&file_, false, &f));
    // Frame 25 lies after key frame 20, so the next read gives 20.
    ASSERT_EQ(Seek(At(25)), 0);
    ASSERT_TRUE(Read(&file_, false, &f));
    EXPECT_EQ(Identify(f).frame, 20);
    // The first step back delivers the key frame before the one just read.
    AVFrameRecord frame{};
    AVFrameRecord request = Request(false);
    ASSERT_EQ(file_.ForwardIFrame(&frame, &request), 0);
    EXPECT_EQ(uint64_t{frame.time}, At(10));
    ASSERT_EQ(file_.ForwardIFrame(&frame, &request), 0);
    EXPECT_EQ(uint64_t{frame.time}, At(0));
    // There is no key frame before 0, so the third step returns 1 and leaves the position at key
    // frame 0.
    EXPECT_EQ(file_.ForwardIFrame(&frame, &request), 1);
    // Reading resumes right after key frame 0. Frames of types above AVFRAME_VIDEO are skipped
    // until the next video frame, which must be sub-stream frame 1 of channel 1.
    do {
        ASSERT_TRUE(Read(&file_, false, &f));
    } while (f.type > AVFRAME_VIDEO);
    EXPECT_EQ(f.type, AVFRAME_VIDEO);
    const Opaque o = Identify(f);
    EXPECT_EQ(o.frame, 1);
    EXPECT_EQ(o.stream, 1);
    EXPECT_EQ(o.channel, 1);
}

TEST_F(FileAsfSteps, SeekBeginReturnsToTheFirstFrame) {
    Frame f;
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Read(&file_, false, &f));
    // After 30 reads, SeekBegin returns to channel 1's first key frame at At(0).
    ASSERT_EQ(file_.SeekBegin(), 0);
    ASSERT_TRUE(Read(&file_, false, &f));
    EXPECT_EQ(f.type, AVFRAME_VIDEO_KEY);
    EXPECT_EQ(f.time, At(0));
    EXPECT_EQ(Identify(f).channel, 1);
}

TEST_F(FileAsfSteps, StatusPacketsNeverReachTheEngine) {
    // The file holds status packets 1 and 33. Neither reading may give a frame of a type past
    // AVFRAME_INFO.
    for (bool main : {true, false}) {
        CFileAsf file;
        ASSERT_EQ(file.Open(path_.c_str(), 1, nullptr, 0, 0), 0);
        const std::vector<Frame> frames = ReadAll(&file, main);
        EXPECT_FALSE(frames.empty());
        for (const Frame& f : frames)
            EXPECT_LE(f.type, AVFRAME_INFO);
    }
}

}  // namespace
