// The ".h264" recording class on recordings made by the test writer: real H.264 video with
// the GPS and G-sensor record of every frame, voice-frame audio, both recorder models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "ClipDecoder.h"
#include "FileMaple.h"
#include "MapleConfig.h"
#include "MapleTestUtil.h"

namespace {

using mapletest::Val;

using namespace maplerec;
using mapletest::Delivered;
using testsupport::TempDir;

struct Opened {
    CFileMaple file;
    int result = 1;
};

// Fixture that writes one recording into a temporary folder and reads it back; path holds the last
// file written, so each Make replaces the file that later Open calls use.
class FileMapleTest : public ::testing::Test {
protected:
    MapleRecording Make(const MapleRecordingPlan& plan, const std::string& name = "r.h264") {
        path = dir.file(name);
        return mapletest::Write(path, plan);
    }
    // Hands ReadFrame to the shared reading loop, which collects every frame the reader delivers
    // until it stops.
    std::vector<Delivered> ReadAll(CFileMaple* file) {
        return mapletest::ReadAll(
            [file](AVFrameRecord* f, AVFrameRecord* r) { return file->ReadFrame(f, r); });
    }
    // Times are 64-bit microsecond counts; SeekIFrame takes them as two 32-bit halves, e.g.
    // 0x100000005 gives Low 5 and High 1.
    static uint32_t Low(uint64_t t) { return static_cast<uint32_t>(t); }
    static uint32_t High(uint64_t t) { return static_cast<uint32_t>(t >> 32); }

    TempDir dir;
    std::string path;
};

// One parameter of the model test: which recorder model writes the file and whether the plan marks
// the recording closed.
struct ModelCase {
    Model model;
    bool closed;
};

// Gives gtest a readable name for a failing parameter instead of a dump of its bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << (c.model == Model::Camera ? "camera" : "recorder")
        << (c.closed ? ", closed" : ", unclosed");
}

class FileMapleModels : public FileMapleTest, public ::testing::WithParamInterface<ModelCase> {};

// Reads a whole recording and checks each video frame against what the writer put in: its type,
// its time, its record block and that its H.264 data decodes; audio frames must match the written
// audio in order.
TEST_P(FileMapleModels, EveryFrameDecodesWithItsRecordAndTheAudioComesBetween) {
    const ModelCase c = GetParam();
    MapleRecordingPlan plan = PlanForModel(c.model);
    plan.channel = 3;
    plan.frames = 60;
    // The camera gets adpcm and the recorder g726, so both audio codings are read.
    plan.audio = c.model == Model::Camera ? "adpcm" : "g726";
    plan.closed = c.closed;
    const MapleRecording rec = Make(plan);
    ASSERT_FALSE(rec.video.empty());
    // Taken before Open and compared after Close, so the test fails if reading changes the file.
    const uint64_t digest = testsupport::FileDigest(path);

    CFileMaple file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    const std::vector<Delivered> frames = ReadAll(&file);

    ClipDecoder decoder(VideoCodec::H264);
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    std::vector<DecodedPicture> pictures;
    size_t video = 0, audio = 0;
    uint64_t lastVideoTime = 0;
    for (const Delivered& f : frames) {
        // Audio carries no record block and no time of its own: it takes the time of the last
        // video frame read, 0 before any.
        if (f.type == AVFRAME_AUDIO) {
            ASSERT_LT(audio, rec.audio.size());
            EXPECT_EQ(f.data, rec.audio[audio]) << "audio frame " << audio;
            EXPECT_EQ(f.time, lastVideoTime);
            EXPECT_FALSE(f.hasBlock);
            ++audio;
            continue;
        }
        ASSERT_LT(video, rec.video.size());
        const WrittenVideo& w = rec.video[video];
        EXPECT_EQ(f.type, w.key ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO) << "frame " << video;
        EXPECT_EQ(f.time, w.time);
        EXPECT_TRUE(decoder.Decode(f.data.data(), f.data.size(), &pictures)) << decoder.error();
        ASSERT_TRUE(f.hasBlock) << "frame " << video;
        EXPECT_EQ(f.blockTime, w.time);
        // The block's flags must name both parts, and both its length field and its size must be
        // 72 bytes.
        EXPECT_EQ(mapletest::BlockFlags(f.block), FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
        EXPECT_EQ(mapletest::BlockLength(f.block), 72);
        EXPECT_EQ(f.block.size(), 72u);
        const GpsInfo gps = mapletest::GpsPart(f.block);
        EXPECT_EQ(Val(gps.valid), 1);
        // The position must equal what the writer stored to within 1e-9, and lie within 2e-6 of
        // the route's fix it was made from.
        EXPECT_NEAR(gps.latitude, w.gps.latitude, 1e-9);
        EXPECT_NEAR(gps.longitude, w.gps.longitude, 1e-9);
        EXPECT_NEAR(gps.latitude, w.fix.latitude, 2e-6);
        EXPECT_NEAR(gps.longitude, w.fix.longitude, 2e-6);
        EXPECT_EQ(Val(gps.speed), Val(w.gps.speed));
        EXPECT_EQ(Val(gps.direction), Val(w.gps.direction));
        const GSensorInfo g = mapletest::GSensorPart(f.block);
        EXPECT_EQ(Val(g.x), Val(w.gsensor.x));
        EXPECT_EQ(Val(g.y), Val(w.gsensor.y));
        EXPECT_EQ(Val(g.z), Val(w.gsensor.z));
        EXPECT_EQ(Val(g.divisor), 0);
        lastVideoTime = f.time;
        ++video;
    }
    // Flush drains pictures the decoder still holds, so the count only matches after it.
    decoder.Flush(&pictures);
    EXPECT_EQ(video, rec.video.size());
    EXPECT_EQ(audio, rec.audio.size());
    EXPECT_GT(audio, 0u);
    // One picture per written frame, in written order, none marked corrupt.
    ASSERT_EQ(pictures.size(), rec.video.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
        EXPECT_EQ(pictures[i].tag, 3);
        EXPECT_FALSE(pictures[i].corrupt);
    }
    file.Close();
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

// Four cases, each model with the recording closed and unclosed; the name generator turns them
// into names such as RecorderUnclosed.
INSTANTIATE_TEST_SUITE_P(
    Models, FileMapleModels,
    ::testing::Values(ModelCase{Model::Recorder, true}, ModelCase{Model::Recorder, false},
                      ModelCase{Model::Camera, true}, ModelCase{Model::Camera, false}),
    [](const ::testing::TestParamInfo<ModelCase>& info) {
        return std::string(info.param.model == Model::Camera ? "Camera" : "Recorder") +
               (info.param.closed ? "Closed" : "Unclosed");
    });

// Checks the file-level queries on one 40-frame recorder file, opened once for each value of the
// config's audio flag.
TEST_F(FileMapleTest, FileInformationRecorderTextsAndAudioFormat) {
    MapleRecordingPlan plan = PlanForModel(Model::Recorder);
    plan.header.start = SYSTEMTIME{2031, 12, 0, 31, 23, 59, 58, 0};
    plan.header.text1 = "RDR-7731-ABCDEF";            // all its field holds
    plan.header.text2 = "PLATE-B456-0123456789-XYZ";  // longer than a terminal text
    plan.header.text3 = "DRIVER-3-ABCDEFGHIJ";        // 19 characters
    plan.header.text4 = "FLEET-12";
    plan.frames = 40;
    const MapleRecording rec = Make(plan);

    for (int flag : {0, 1}) {
        // The flag is set back to 0 right after Open so later tests see the default, yet
        // GetWaveFormat still reports audioType by the flag set at Open, so the reader takes it
        // when opening.
        CMapleConfig::SetAudioFlag(flag);
        CFileMaple file;
        ASSERT_EQ(file.Open(path.c_str(), 5, nullptr, 0, 0), 0);
        CMapleConfig::SetAudioFlag(0);
        PlayInfo info{};
        ASSERT_EQ(file.GetFileInfo(&info), 0);
        EXPECT_EQ(Val(info.start.wYear), 2031);
        EXPECT_EQ(Val(info.start.wMonth), 12);
        EXPECT_EQ(Val(info.start.wDay), 31);
        EXPECT_EQ(Val(info.start.wHour), 23);
        EXPECT_EQ(Val(info.start.wMinute), 59);
        EXPECT_EQ(Val(info.start.wSecond), 58);
        EXPECT_EQ(Val(info.firstFrameTime), rec.firstTime);
        EXPECT_EQ(Val(info.lastFrameTime), rec.lastTime);
        EXPECT_EQ(Val(info.durationMs),
                  static_cast<int32_t>((rec.lastTime - rec.firstTime) / 1000));
        // 40 frames at 25 per second leave 39 gaps of 40 ms: lastTime - firstTime is 1,560,000 µs,
        // so durationMs is 1560.
        EXPECT_EQ(Val(info.durationMs), 39 * 40);
        EXPECT_EQ(Val(info.frameRate), 25);
        EXPECT_EQ(Val(info.eventFlags), 0);

        TerminalInfo terminal{};
        EXPECT_EQ(file.GetTerminalInfo(&terminal), 0);
        EXPECT_STREQ(terminal.text1, "RDR-7731-ABCDEF");
        // text2 comes back cut to its first 19 characters, "PLATE-B456-01234567", while text3,
        // exactly 19, comes back whole.
        EXPECT_STREQ(terminal.text2, "PLATE-B456-01234567");
        EXPECT_STREQ(terminal.text3, "DRIVER-3-ABCDEFGHIJ");
        EXPECT_STREQ(terminal.text4, "FLEET-12");
        EXPECT_STREQ(terminal.text5, "");
        EXPECT_EQ(Val(terminal.waterMark), 0);
        AVIOName names{};
        EXPECT_EQ(file.GetIOName(&names), 0);
        // Four I/O names are reported and the first one is empty.
        EXPECT_EQ(Val(names.count), 4);
        EXPECT_EQ(names.names[0], '\0');

        AVWaveFormat wave{};
        // audioType starts at -5 so a call that leaves it untouched fails the check for either
        // flag.
        int frameBytes = 0, audioType = -5, subType = 0;
        ASSERT_EQ(file.GetWaveFormat(&wave, &frameBytes, &audioType, &subType), 0);
        EXPECT_EQ(audioType, flag ? 1 : 0);
        EXPECT_EQ(frameBytes, 1280);
        EXPECT_EQ(subType, 1);
        EXPECT_EQ(Val(wave.formatTag), AVWAVE_FORMAT_PCM);
        EXPECT_EQ(Val(wave.samplesPerSec), 8000u);
        EXPECT_EQ(Val(wave.bitsPerSample), 16);
    }
}

// Runs every preset route through a recorder file and checks each frame's position, heading and
// speed as the reader returns them.
TEST_F(FileMapleTest, PositionsInEveryHemisphereComeBack) {
    for (const std::string& route : RouteSpec::PresetNames()) {
        MapleRecordingPlan plan = PlanForModel(Model::Recorder);
        plan.route = route;
        plan.frames = 30;
        plan.audio = "none";
        const MapleRecording rec = Make(plan, route + ".h264");
        CFileMaple file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0) << route;
        const std::vector<Delivered> frames = ReadAll(&file);
        ASSERT_EQ(frames.size(), rec.video.size()) << route;
        for (size_t i = 0; i < frames.size(); ++i) {
            const GpsFix& fix = rec.video[i].fix;
            const GpsInfo gps = mapletest::GpsPart(frames[i].block);
            ASSERT_EQ(Val(gps.valid), 1) << route;
            EXPECT_NEAR(gps.latitude, fix.latitude, 2e-6) << route << " frame " << i;
            EXPECT_NEAR(gps.longitude, fix.longitude, 2e-6) << route << " frame " << i;
            // Heading is rounded to hundredths, then cut to whole degrees: 123.456 gives
            // lround(12345.6) = 12346, and 12346 / 100 = 123.
            EXPECT_EQ(Val(gps.direction),
                      static_cast<uint16_t>(std::lround(fix.headingDeg * 100) / 100))
                << route;
            // Speed is kept in hundredths of km/h: 45.678 km/h gives 4568.
            EXPECT_EQ(Val(gps.speed), static_cast<uint16_t>(std::lround(fix.speedKmh * 100)))
                << route;
            EXPECT_EQ(Val(gps.speedUnit), 1);
        }
    }
}

// Writes ten frames per case with records cut to a given size: a record under 44 bytes yields no
// block, 44 or more yields one, and a record written without GPS or G-sensor values still gives a
// block, flagged GPS only, with valid 0.
TEST_F(FileMapleTest, RecordsThatAreMissingOrShortGiveNoBlock) {
    struct Case {
        size_t recordSize;
        bool gps;
        bool block;
        uint16_t flags;
    } cases[] = {
        {0, true, false, 0},
        {20, true, false, 0},
        {43, true, false, 0},
        {44, true, true, FRAMEINFO_GPS | FRAMEINFO_GSENSOR},
        {300, true, true, FRAMEINFO_GPS | FRAMEINFO_GSENSOR},
        {44, false, true, FRAMEINFO_GPS},
    };
    const MapleRecordingPlan plan = PlanForModel(Model::Recorder);
    // The clip of a made recording, written again with other records.
    const mapletest::Built made(plan);
    const MapleRecording& rec = made.rec;
    for (const Case& c : cases) {
        MapleFileWriter writer(plan.header);
        for (size_t i = 0; i < 10; ++i) {
            RecordValues values;
            values.fix = c.gps;
            values.gsensor = c.gps;
            // Encodes at least kRecordSize bytes, then resize cuts the record to the case's size,
            // e.g. 20 keeps only the first 20 bytes.
            std::vector<uint8_t> record = EncodeRecord(values, std::max(c.recordSize, kRecordSize));
            record.resize(c.recordSize);
            // Frames are 40 ms apart starting at 1000 µs; each reuses the made clip's data and key
            // flag, so only the record differs between cases.
            writer.WriteVideo(0, rec.clip->units[i].key, 1000 + i * 40000, record,
                              rec.clip->units[i].data);
        }
        writer.Finish(true);
        path = dir.file("short.h264");
        ASSERT_TRUE(writer.Save(path));
        CFileMaple file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        const std::vector<Delivered> frames = ReadAll(&file);
        ASSERT_EQ(frames.size(), 10u) << c.recordSize;
        for (size_t i = 0; i < frames.size(); ++i) {
            // The video data must arrive intact whatever the size of its record.
            EXPECT_EQ(frames[i].data, rec.clip->units[i].data) << c.recordSize;
            EXPECT_EQ(frames[i].hasBlock, c.block) << c.recordSize;
            if (c.block) {
                EXPECT_EQ(mapletest::BlockFlags(frames[i].block), c.flags);
                EXPECT_EQ(mapletest::GpsPart(frames[i].block).valid, c.gps ? 1 : 0);
            }
        }
    }
}

// A frame length that no chunk can have: reading passes over that chunk and finds the next.
struct LengthCase {
    const char* name;
    uint32_t frameLength;  // 0: one that wraps a 32-bit chunk size to 8 bytes
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

class FileMapleLengths : public FileMapleTest, public ::testing::WithParamInterface<LengthCase> {};

// Overwrites the frame length in the chunk holding video frame 10 and expects the reader to pass
// over just that chunk: every other video frame still arrives in order, and none is oversized.
TEST_P(FileMapleLengths, AChunkThatCannotBeReadIsPassedOver) {
    mapletest::Built made(mapletest::Plan(30, "g726"));
    const MapleRecording& rec = made.rec;
    MapleFileWriter& writer = made.writer;
    const ChunkInfo& damaged = rec.chunks[rec.video[10].chunk];
    uint32_t length = GetParam().frameLength;
    // Chosen so that kVideoHeaderSize + recordLength + length, taken modulo 2^32, is exactly 8.
    if (length == 0)
        length =
            static_cast<uint32_t>(0x100000000ull + 8 - kVideoHeaderSize - damaged.recordLength);
    // The frame length sits 8 bytes into the chunk, stored little-endian.
    StoreLE32(&writer.bytes()[static_cast<size_t>(damaged.offset) + 8], length);
    path = dir.file("length.h264");
    ASSERT_TRUE(writer.Save(path));

    CFileMaple file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    std::vector<uint64_t> times;
    for (const Delivered& f : ReadAll(&file)) {
        if (f.type == AVFRAME_AUDIO)
            continue;
        // A misread length would show up as a huge frame; the 100000-byte cap catches it.
        EXPECT_LT(f.data.size(), 100000u);
        times.push_back(f.time);
    }
    std::vector<uint64_t> expected;
    for (const WrittenVideo& w : rec.video) {
        if (w.frameNumber != 10)
            expected.push_back(w.time);
    }
    EXPECT_EQ(times, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FileMapleLengths,
                         ::testing::Values(LengthCase{"pastTheEnd", 0xFFFFFFFF},
                                           LengthCase{"largerThanAnyFrame", 0x7FFFFFFF},
                                           LengthCase{"wrapsTo8Bytes", 0},
                                           LengthCase{"justPastTheData", 0x01000000}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                             return std::string(info.param.name);
                         });

// Open returns 0 only for the two model texts, in any letter case, and only when the file has key
// frames; every other case returns 1.
TEST_F(FileMapleTest, OnlyTheTwoModelsWithKeyFramesOpen) {
    const MapleRecordingPlan base = PlanForModel(Model::Recorder);
    const mapletest::Built made(base);
    const MapleRecording& rec = made.rec;

    struct Case {
        const char* name;
        std::string model;
        bool keyFrames;
        bool opens;
    } cases[] = {
        {"recorder", "PLV_RDR_41ZZ", true, true},
        {"lower-case recorder", "plv_rdr_41zz", true, true},
        {"mixed-case camera", "pLv_cAm_58Zz", true, true},
        {"other model", "PLV_RDR_42ZZ", true, false},
        {"no model", "", true, false},
        {"no key frame", "PLV_RDR_41ZZ", false, false},
    };
    for (const Case& c : cases) {
        HeaderSpec header = base.header;
        // The no-model case writes a single NUL byte as the model text.
        header.modelText = c.model.empty() ? std::string(1, '\0') : c.model;
        MapleFileWriter writer(header);
        for (size_t i = 0; i < 20; ++i) {
            // With keyFrames false every frame is written as a non-key frame, which Open must
            // refuse.
            const bool key = c.keyFrames && rec.clip->units[i].key;
            writer.WriteVideo(0, key, i * 40000, EncodeRecord({}), rec.clip->units[i].data);
        }
        writer.Finish(true);
        path = dir.file("model.h264");
        ASSERT_TRUE(writer.Save(path));
        CFileMaple file;
        EXPECT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), c.opens ? 0 : 1) << c.name;
    }

    CFileMaple file;
    // Open also refuses a missing file, a folder, a null path and a path of over 300 characters.
    EXPECT_EQ(file.Open(dir.file("missing.h264").c_str(), 0, nullptr, 0, 0), 1);
    EXPECT_EQ(file.Open(dir.path().c_str(), 0, nullptr, 0, 0), 1);
    EXPECT_EQ(file.Open(nullptr, 0, nullptr, 0, 0), 1);
    const std::string longPath = "/" + std::string(300, 'x') + ".h264";
    EXPECT_EQ(file.Open(longPath.c_str(), 0, nullptr, 0, 0), 1);
    // A closed or never opened recording refuses every operation.
    AVFrameRecord frame{}, request{};
    EXPECT_EQ(file.ReadFrame(&frame, &request), 1);
    EXPECT_EQ(file.SeekBegin(), 1);
    EXPECT_EQ(file.SeekIFrame(0, 0, 0), 1);
    EXPECT_EQ(file.ForwardIFrame(&frame, &request), 1);
    EXPECT_EQ(file.BackwardIFrame(&frame, &request), 1);
}

// Seeks on a recording of 200 frames at 25 frames per second.
struct SeekCase {
    const char* name;
    int gopFrames;
    int64_t offsetMs;  // from the first frame
    int expectedKey;   // the key frame (by number) the next read starts with
};

void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.name;
}

class FileMapleSeek : public FileMapleTest, public ::testing::WithParamInterface<SeekCase> {};

// Seeks to firstTime + offsetMs and expects the next read to be a key frame; with 25-frame groups
// the keys are 0, 25, ..., 175, and a time inside a group lands on that group's key, never the
// next: 3999 ms is frame 99.98, so key 75, while 4000 ms is frame 100 exactly.
TEST_P(FileMapleSeek, SettlesOnAKeyFrameNearTheTime) {
    const SeekCase c = GetParam();
    MapleRecordingPlan plan = PlanForModel(Model::Recorder);
    plan.frames = 200;
    plan.gop = c.gopFrames;
    plan.audio = "g726";
    const MapleRecording rec = Make(plan);
    CFileMaple file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    // offsetMs * 1000 turns milliseconds into microseconds; the sum is taken signed so negative
    // offsets reach before the first frame.
    const uint64_t target =
        static_cast<uint64_t>(static_cast<int64_t>(rec.firstTime) + c.offsetMs * 1000);
    ASSERT_EQ(file.SeekIFrame(Low(target), High(target), 0), 0);
    AVFrameRecord frame{}, request{};
    ASSERT_EQ(file.ReadFrame(&frame, &request), 0);
    EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
    // The request comes back typed AVFRAME_INFO alongside the key frame.
    EXPECT_EQ(request.type, AVFRAME_INFO);
    int delivered = -1;
    for (const WrittenVideo& w : rec.video) {
        if (w.time == frame.time)
            delivered = w.frameNumber;
    }
    EXPECT_EQ(delivered, c.expectedKey);
}

// Times past the last frame (7960 ms is frame 199) settle on the last key and times before the
// first on key 0; with 75-frame groups (keys 0, 75, 150), 5500 ms is frame 137.5 and still gives
// 75 although 150 is nearer.
INSTANTIATE_TEST_SUITE_P(
    Table, FileMapleSeek,
    ::testing::Values(
        SeekCase{"first", 25, 0, 0}, SeekCase{"insideFirstSecond", 25, 500, 0},
        SeekCase{"justBeforeAKey", 25, 3999, 75}, SeekCase{"onKey", 25, 4000, 100},
        SeekCase{"midway", 25, 3500, 75}, SeekCase{"last", 25, 7960, 175},
        SeekCase{"beforeFirst", 25, -1, 0}, SeekCase{"longBeforeFirst", 25, -600000, 0},
        SeekCase{"afterLast", 25, 7961, 175}, SeekCase{"longAfterLast", 25, 3600000, 175},
        SeekCase{"longGopBetweenKeys", 75, 4500, 75}, SeekCase{"longGopNearNextKey", 75, 5500, 75},
        SeekCase{"longGopLast", 75, 7960, 150}),
    [](const ::testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

// A single frame: seeking to its own time delivers it, and the next ReadFrame returns 1 at the
// end.
TEST_F(FileMapleTest, SeekingARecordingOfOneFrame) {
    MapleRecordingPlan plan = PlanForModel(Model::Recorder);
    plan.frames = 1;
    plan.audio = "none";
    const MapleRecording rec = Make(plan);
    CFileMaple file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    EXPECT_EQ(file.SeekIFrame(Low(rec.firstTime), High(rec.firstTime), 0), 0);
    AVFrameRecord frame{}, request{};
    ASSERT_EQ(file.ReadFrame(&frame, &request), 0);
    EXPECT_EQ(frame.time, rec.firstTime);
    EXPECT_EQ(file.ReadFrame(&frame, &request), 1);
    // Past the end: the last (and only) key frame.
    EXPECT_EQ(file.SeekIFrame(Low(rec.firstTime + 1), High(rec.firstTime + 1), 0), 0);
    ASSERT_EQ(file.ReadFrame(&frame, &request), 0);
    EXPECT_EQ(frame.time, rec.firstTime);
}

// Camera recording of 130 frames in 25-frame groups, so six keys: 0, 25, 50, 75, 100, 125. As
// these tests expect, ForwardIFrame steps to earlier key frames and BackwardIFrame to later ones.
class FileMapleSteps : public FileMapleTest {
protected:
    void SetUp() override {
        MapleRecordingPlan plan = PlanForModel(Model::Camera);
        plan.frames = 130;
        plan.gop = 25;
        rec = Make(plan);
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        for (const WrittenVideo& w : rec.video) {
            if (w.key)
                keys.push_back(w.frameNumber);
        }
        ASSERT_EQ(keys.size(), 6u);
    }
    // Steps until the reader says there is no more; checks each delivered key frame.
    std::vector<int> Steps(bool forward) {
        std::vector<int> delivered;
        for (int i = 0; i < mapletest::kStepLimit; ++i) {
            AVFrameRecord frame{}, request{};
            request.type = AVFRAME_REQ_SOUND;
            const int r = forward ? file.ForwardIFrame(&frame, &request)
                                  : file.BackwardIFrame(&frame, &request);
            if (r != 0)
                return delivered;
            const int n = FrameAt(frame.time);
            EXPECT_EQ(frame.type, AVFRAME_VIDEO_KEY);
            EXPECT_EQ(request.type, AVFRAME_INFO);
            EXPECT_EQ(request.time, frame.time);
            // A key frame decodes on its own.
            ClipDecoder decoder(VideoCodec::H264);
            std::vector<DecodedPicture> pictures;
            EXPECT_TRUE(decoder.Decode(frame.data, frame.length, &pictures));
            decoder.Flush(&pictures);
            EXPECT_EQ(pictures.size(), 1u);
            if (!pictures.empty()) {
                EXPECT_EQ(pictures[0].frameNumber, n);
            }
            delivered.push_back(n);
        }
        ADD_FAILURE() << "steps did not end";
        return delivered;
    }
    // Maps a delivered time back to its written frame number, -1 for a time no frame was written
    // at.
    int FrameAt(uint64_t time) const {
        for (const WrittenVideo& w : rec.video) {
            if (w.time == time)
                return w.frameNumber;
        }
        return -1;
    }
    void ReadFrames(int count) {
        for (int i = 0; i < count; ++i)
            NextVideo();
    }
    // The number of the next video frame read, -1 at the end.
    int NextVideo() {
        AVFrameRecord frame{}, request{};
        // Audio frames are passed over; a nonzero ReadFrame return ends the search with -1.
        while (file.ReadFrame(&frame, &request) == 0) {
            if (frame.type != AVFRAME_AUDIO)
                return FrameAt(frame.time);
        }
        return -1;
    }
    // The ASSERT ends only this helper on failure, not the calling test.
    void SeekTo(int frameNumber) {
        const uint64_t t = rec.video[static_cast<size_t>(frameNumber)].time;
        ASSERT_EQ(file.SeekIFrame(Low(t), High(t), 0), 0);
    }

    MapleRecording rec;
    CFileMaple file;
    std::vector<int> keys;
};

// After reading the last five frames the current group is that of 125, so the first ForwardIFrame
// delivers 125 itself and the next ones the earlier keys down to 0.
TEST_F(FileMapleSteps, StepsBackReachTheFirstKeyFrameThenStop) {
    SeekTo(129);
    ReadFrames(5);  // 125 to 129, the last frames
    EXPECT_EQ(Steps(true), (std::vector<int>{125, 100, 75, 50, 25, 0}));
    // Further steps stay at the start.
    AVFrameRecord frame{}, request{};
    EXPECT_EQ(file.ForwardIFrame(&frame, &request), 1);
}

// From SeekBegin, BackwardIFrame visits every key in order up to 125, then returns nonzero.
TEST_F(FileMapleSteps, StepsForwardReachTheLastKeyFrameThenStop) {
    ASSERT_EQ(file.SeekBegin(), 0);
    EXPECT_EQ(Steps(false), (std::vector<int>{0, 25, 50, 75, 100, 125}));
}

TEST_F(FileMapleSteps, AStepBackFromInsideAGroupStartsAtItsKeyFrame) {
    ReadFrames(60);  // frames 0 to 59: the last read lies in the group of frame 50
    // The first step gives the key of the group being read, 50, before the earlier ones.
    EXPECT_EQ(Steps(true), (std::vector<int>{50, 25, 0}));
}

TEST_F(FileMapleSteps, StepDirectionsAndReadingAfterSteps) {
    SeekTo(75);
    AVFrameRecord frame{}, request{};
    // Back from a seek: the key frame before the one sought; then on again.
    ASSERT_EQ(file.ForwardIFrame(&frame, &request), 0);
    EXPECT_EQ(FrameAt(frame.time), 50);
    ASSERT_EQ(file.BackwardIFrame(&frame, &request), 0);
    EXPECT_EQ(FrameAt(frame.time), 75);
    // Reading goes on behind the key frame the step delivered.
    EXPECT_EQ(NextVideo(), 76);
    EXPECT_EQ(NextVideo(), 77);
    // After reading 76 and 77 inside the group of 75, the next BackwardIFrame gives 100.
    ASSERT_EQ(file.BackwardIFrame(&frame, &request), 0);
    EXPECT_EQ(FrameAt(frame.time), 100);
    // After a seek both directions start again from the new place.
    SeekTo(25);
    // After SeekTo(25) the first BackwardIFrame delivers 25 itself, then 50.
    ASSERT_EQ(file.BackwardIFrame(&frame, &request), 0);
    EXPECT_EQ(FrameAt(frame.time), 25);
    ASSERT_EQ(file.BackwardIFrame(&frame, &request), 0);
    EXPECT_EQ(FrameAt(frame.time), 50);
    SeekTo(25);
    // ForwardIFrame from a seek to 25 gives 0, and there is nothing earlier to step to.
    ASSERT_EQ(file.ForwardIFrame(&frame, &request), 0);
    EXPECT_EQ(FrameAt(frame.time), 0);
    EXPECT_EQ(file.ForwardIFrame(&frame, &request), 1);
    ASSERT_EQ(file.SeekBegin(), 0);
    // SeekBegin after the steps makes reading start again at frame 0.
    EXPECT_EQ(NextVideo(), 0);
}

// The distance back to the previous key frame, as the record of key frame 100 holds it.
struct BackDistanceCase {
    const char* name;
    int64_t distance;  // used when toFrame < 0; negative: the true distance plus this + 1
    int toFrame;       // >= 0: the distance that leads to this frame's chunk
    bool byStep;       // key frame 100 delivered by a step, else by a read
    std::vector<int> steps;
};

void PrintTo(const BackDistanceCase& c, std::ostream* os) {
    *os << c.name;
}

class FileMapleBackDistance : public FileMapleTest,
                              public ::testing::WithParamInterface<BackDistanceCase> {};

// Overwrites the back distance stored 32 bytes past the video header of key frame 100 and lists
// the keys ForwardIFrame steps reach from 100; 0 ends the steps at once, a distance landing
// exactly on key 0's chunk jumps straight there, and one landing anywhere else (the header, below
// zero, one byte short, frame 99) gives the same steps as the written distance.
TEST_P(FileMapleBackDistance, StepsBackOnlyWhereADistanceLeadsToAKeyFrame) {
    const BackDistanceCase c = GetParam();
    mapletest::Built made(mapletest::Plan(130, "g726"));
    const MapleRecording& rec = made.rec;
    MapleFileWriter& writer = made.writer;
    const ChunkInfo& key = rec.chunks[rec.video[100].chunk];
    ASSERT_EQ(key.kind, ChunkKind::KeyFrame);
    const size_t field = static_cast<size_t>(key.offset) + kVideoHeaderSize + 32;
    // A distance of -1 stores backDistance unchanged; -2 stores one byte less.
    int64_t distance = c.distance < 0 ? key.backDistance + c.distance + 1 : c.distance;
    // toFrame replaces the distance with the byte gap between key 100's chunk and the chunk of the
    // target frame.
    if (c.toFrame >= 0)
        distance = key.offset - rec.chunks[rec.video[static_cast<size_t>(c.toFrame)].chunk].offset;
    StoreLE32(&writer.bytes()[field], static_cast<uint32_t>(distance));
    path = dir.file("distance.h264");
    ASSERT_TRUE(writer.Save(path));

    CFileMaple file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    const uint64_t t = rec.video[100].time;
    ASSERT_EQ(file.SeekIFrame(Low(t), High(t), 0), 0);
    std::vector<int> steps;
    AVFrameRecord frame{}, request{};
    // Key frame 100 delivered, by a read or a step: the steps back go by its record.
    if (c.byStep)
        ASSERT_EQ(file.BackwardIFrame(&frame, &request), 0);
    else
        ASSERT_EQ(file.ReadFrame(&frame, &request), 0);
    ASSERT_EQ(frame.time, t);
    for (int i = 0; i < 20 && file.ForwardIFrame(&frame, &request) == 0; ++i) {
        for (const WrittenVideo& w : rec.video) {
            if (w.time == frame.time)
                steps.push_back(w.frameNumber);
        }
    }
    EXPECT_EQ(steps, c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileMapleBackDistance,
    ::testing::Values(BackDistanceCase{"asWritten", -1, -1, true, {75, 50, 25, 0}},
                      BackDistanceCase{"asWrittenAfterARead", -1, -1, false, {75, 50, 25, 0}},
                      BackDistanceCase{"zeroMarksTheFirst", 0, -1, true, {}},
                      BackDistanceCase{"zeroMarksTheFirstAfterARead", 0, -1, false, {}},
                      BackDistanceCase{"toTheFirstKeyFrame", 0, 0, true, {0}},
                      BackDistanceCase{"intoTheHeader", 0x7FFF0000, -1, true, {75, 50, 25, 0}},
                      BackDistanceCase{"wrapsBelowZero", 0xFFFFFFFF, -1, true, {75, 50, 25, 0}},
                      BackDistanceCase{"oneByteShort", -2, -1, true, {75, 50, 25, 0}},
                      BackDistanceCase{"toAnotherFrame", 0, 99, true, {75, 50, 25, 0}}),
    [](const ::testing::TestParamInfo<BackDistanceCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
