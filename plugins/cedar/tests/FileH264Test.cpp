/*
 * Checks the .grec reader CFileH264 against recordings built with the grecrec writer, where each
 * test also gets back what was written. Tests write a recording to a temporary folder, open it,
 * and compare its frames, times, GPS and G-sensor records, header texts and audio format with that
 * record. A file must be opened with Open before any other call, and frames come out one ReadFrame
 * at a time until it returns 1. Some tests patch the written bytes or build chunks directly with
 * GrecWriter to reach layouts that a plan cannot describe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "ClipDecoder.h"
#include "FileH264.h"
#include "GrecTestUtil.h"
#include "SystemTime.h"
#include "TestSupport.h"

namespace {

using grecrec::ChunkType;
using grecrec::GpsForm;
using grecrec::GrecRecording;
using grecrec::GrecRecordingPlan;
using testsupport::TempDir;

// Fixture that owns a temporary folder, so every recording a test writes is removed with the
// fixture.
class FileH264Test : public ::testing::Test {
protected:
    // Writes the plan's recording and returns its path; an empty name falls back to the writer's
    // own file name for the plan start and channel 0, and a failed write only marks the test
    // failed.
    std::string Write(const GrecRecordingPlan& plan, GrecRecording* rec,
                      const std::string& name = "") {
        // The generated name matters because the reader takes the frame rate and, in some cases,
        // the start time from the file name.
        std::string path =
            dir.file(name.empty() ? grecrec::GrecFileName(plan.header.start, 0) : name);
        std::string error;
        EXPECT_TRUE(grecrec::WriteGrecRecording(path, plan, rec, &error)) << error;
        return path;
    }
    // Saves a writer that a test filled chunk by chunk, under a generated name with a fixed start
    // time when no name is given.
    std::string Save(const grecrec::GrecWriter& writer, const std::string& name = "") {
        std::string path =
            dir.file(name.empty() ? grecrec::GrecFileName({2024, 5, 4, 2, 14, 8, 30, 0}, 0) : name);
        EXPECT_TRUE(writer.Save(path));
        return path;
    }
    TempDir dir;
};

// Maps a written chunk type to the frame type the reader should report for it.
int ExpectedFrameType(ChunkType type) {
    switch (type) {
        case ChunkType::KeyFrame:
            return AVFRAME_VIDEO_KEY;
        case ChunkType::Frame:
            return AVFRAME_VIDEO;
        case ChunkType::Audio:
            return AVFRAME_AUDIO;
        case ChunkType::Info:
            return AVFRAME_INFO;
    }
    // Only reached for a value outside the listed types, which can then never match a reported
    // frame type.
    return -1;
}

// The payload the writer stored for a video or audio chunk.
std::vector<uint8_t> StoredPayload(const std::vector<uint8_t>& file,
                                   const grecrec::ChunkRecord& c) {
    // A chunk's payload starts after its own header, headerSize bytes past its offset, and runs
    // for length bytes.
    auto begin = file.begin() + static_cast<std::ptrdiff_t>(c.offset + c.headerSize);
    return std::vector<uint8_t>(begin, begin + c.length);
}

// Runs the same recording once with an index and once without, so both read paths must give
// identical frames.
TEST_F(FileH264Test, EveryChunkComesBackInFileOrderWithAndWithoutTheIndex) {
    for (bool index : {true, false}) {
        GrecRecordingPlan plan = ShortPlan();
        plan.index = index;
        GrecRecording rec;
        std::string path = Write(plan, &rec);
        std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);

        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        EXPECT_EQ(file.HasIndex(), index);
        std::vector<TakenFrame> frames = ReadAll(&file);
        ASSERT_EQ(frames.size(), rec.chunks.size()) << "index " << index;
        // An information record that comes first in the file would take the first chunk's time.
        uint64_t current = rec.chunks.front().time;
        for (size_t i = 0; i < frames.size(); ++i) {
            const grecrec::ChunkRecord& c = rec.chunks[i];
            ASSERT_EQ(frames[i].type, ExpectedFrameType(c.type)) << i;
            if (c.type == ChunkType::Info) {
                // Information records take the time of the chunk before them.
                EXPECT_EQ(frames[i].time, current) << i;
                continue;
            }
            current = c.time;
            EXPECT_EQ(frames[i].time, c.time) << i;
            EXPECT_EQ(frames[i].data, StoredPayload(bytes, c)) << i;
        }
        // Once every chunk has been read, a further ReadFrame returns 1, which marks the end of
        // the data.
        AVFrameRecord out{};
        EXPECT_EQ(file.ReadFrame(&out, nullptr), 1);
    }
}

// Every GPS form is run over two route presets, so both signs of latitude and longitude are
// decoded.
TEST_F(FileH264Test, EveryGpsFormGivesBackPositionsSpeedsAndGSensorSamples) {
    for (GpsForm form : grecrec::AllGpsForms()) {
        for (const char* preset : {"north-east", "south-west"}) {
            SCOPED_TRACE(std::string(grecrec::GpsFormName(form)) + " " + preset);
            GrecRecordingPlan plan = ShortPlan(4);
            ASSERT_TRUE(RouteSpec::Preset(preset, &plan.route));
            // With noFixFrom 1 and noFixCount 1, exactly one of the four fixes is written without
            // a position, so noFix must end at 1.
            plan.route.noFixFrom = 1;  // the second fix has none
            plan.route.noFixCount = 1;
            plan.gpsForm = form;
            // Only FlagsB is given the flag bits 0x7; every other form is written with none.
            plan.flagsBits = form == GpsForm::FlagsB ? 0x7 : 0;
            plan.infoAltTag = form == GpsForm::KindAlt;  // both information tags
            GrecRecording rec;
            std::string path = Write(plan, &rec);

            CFileH264 file;
            ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
            // Only information frames are compared, paired by position with the information
            // records the writer reports.
            std::vector<TakenFrame> infos = OfTypes(ReadAll(&file), {AVFRAME_INFO});
            ASSERT_EQ(infos.size(), rec.infos.size());
            int gpsCount = 0;
            int noFix = 0;
            for (size_t i = 0; i < infos.size(); ++i) {
                const grecrec::WrittenInfo& w = rec.infos[i];
                // With the None form the reader returns information frames that carry no data at
                // all.
                if (form == GpsForm::None) {
                    EXPECT_TRUE(infos[i].data.empty()) << i;
                    continue;
                }
                // Each information frame is a 4-byte prefix followed by either a G-sensor sample
                // or a GPS fix, and its flags tell which one.
                if (!w.isGps) {
                    ASSERT_EQ(FlagsOf(infos[i]), FRAMEINFO_GSENSOR) << i;
                    ASSERT_EQ(infos[i].data.size(), 4u + sizeof(GSensorInfo));
                    SCOPED_TRACE(i);
                    ExpectSameGSensor(GSensorOf(infos[i]), w.gsensor);
                    continue;
                }
                ++gpsCount;
                ASSERT_EQ(FlagsOf(infos[i]), FRAMEINFO_GPS) << i;
                ASSERT_EQ(infos[i].data.size(), 4u + sizeof(GpsInfo));
                SCOPED_TRACE(i);
                const GpsInfo g = GpsOf(infos[i]);
                noFix += g.valid == 0;
                // The Fixed form gets the looser tolerance of 1.5e-6 degrees; the other forms must
                // match to within 2e-7.
                ExpectSameGps(g, w.gps, form == GpsForm::Fixed ? 1.5e-6 : 2e-7);
            }
            // ShortPlan(4) is expected to give four GPS fixes here, one of them without a valid
            // position.
            if (form != GpsForm::None) {
                EXPECT_EQ(gpsCount, 4);
                EXPECT_EQ(noFix, 1);
            }
        }
    }
}

// Decodes every video frame the reader returns with a real decoder, for both H.264 and HEVC.
TEST_F(FileH264Test, VideoFramesDecodeInOrderForBothCodings) {
    for (VideoCodec codec : {VideoCodec::H264, VideoCodec::HEVC}) {
        GrecRecordingPlan plan = ShortPlan();
        plan.codec = codec;
        plan.tag = 7;
        GrecRecording rec;
        std::string path = Write(plan, &rec);
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        int coding = -1;
        // The coding the reader reports must match the plan's codec.
        file.GetVideoDecode(&coding);
        EXPECT_EQ(coding, codec == VideoCodec::HEVC ? AVVIDEO_HEVC : AVVIDEO_H264);

        // Only key and ordinary video frames are passed to the decoder; audio and information
        // frames are left out.
        ClipDecoder decoder(codec);
        ASSERT_TRUE(decoder.ok()) << decoder.error();
        std::vector<DecodedPicture> pictures;
        for (const TakenFrame& f : OfTypes(ReadAll(&file), {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO}))
            EXPECT_TRUE(decoder.Decode(f.data.data(), f.data.size(), &pictures));
        // Flushing hands over the pictures the decoder still holds, without which the count falls
        // short of plan.frames.
        decoder.Flush(&pictures);
        // Frame numbers that run from 0 in order show that no frame was dropped, repeated or
        // reordered, and tag 7 shows that each picture came from this recording.
        ASSERT_EQ(pictures.size(), static_cast<size_t>(plan.frames));
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
            EXPECT_EQ(pictures[i].tag, 7);
            EXPECT_FALSE(pictures[i].corrupt);
        }
    }
}

// The name is written with channel 2, the event mark and rate digit 6, but only the rate is
// expected to come from the name; channel and event flags stay 0.
TEST_F(FileH264Test, FileInformationAndRecorderTextsFromTheHeader) {
    GrecRecordingPlan plan = ShortPlan(3);
    plan.header.terminal1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // cut to 19 characters
    GrecRecording rec;
    // This name passes true and 6 to GrecFileName, unlike the defaults that Write uses.
    std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 2, true, 6));
    ASSERT_TRUE(grecrec::WriteGrecRecording(path, plan, &rec));

    CFileH264 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    PlayInfo info{};
    // GetFileInfo takes the start time from the header and the first and last frame times from the
    // data.
    file.GetFileInfo(&info);
    EXPECT_STREQ(FormatDateTimeText(info.start).c_str(), "2024-05-02 14:08:30");
    const uint64_t first = info.firstFrameTime;
    const uint64_t last = info.lastFrameTime;
    EXPECT_EQ(first, rec.firstVideoTime);
    // The last frame, past the index's last key frame.
    EXPECT_EQ(last, rec.lastVideoTime);
    // 2960 ms is the expected span of ShortPlan(3); the matching value for ShortPlan(2) in a later
    // test is 1960 ms.
    EXPECT_EQ(info.durationMs, 2960);
    // The reader reads the frame rate from the file name's rate digit.
    EXPECT_EQ(info.frameRate, 6);  // the name's digit
    EXPECT_EQ(info.channel, 0);
    EXPECT_EQ(info.eventFlags, 0);

    TerminalInfo texts{};
    // The header's 26-letter text comes back cut to its first 19 letters, while texts 2 to 4 keep
    // the plan's defaults and text 5 stays empty.
    EXPECT_EQ(file.GetTerminalInfo(&texts), 1);  // filled, not marked valid
    EXPECT_STREQ(texts.text1, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(texts.text2, "PLATE-A123");
    EXPECT_STREQ(texts.text3, "DRIVER-7");
    EXPECT_STREQ(texts.text4, "FLEET-9");
    EXPECT_EQ(texts.text5[0], 0);
}

// An hour of 25 is out of range, so the reader has to look for the start time elsewhere.
TEST_F(FileH264Test, AnUnsetHeaderHourTakesTheStartFromTheName) {
    struct Case {
        const char* name;
        const char* start;
    } cases[] = {
        // The name's own date and time replace the header's.
        {"MDVR01-230115-061502-000000-00500100.grec", "2023-01-15 06:15:02"},
        // No time in the name: the header's date at hour 0.
        {"A-B-C-D-00500100.grec", "2024-05-02 00:08:30"},
    };
    for (const Case& c : cases) {
        GrecRecordingPlan plan = ShortPlan(1);
        // Each case then depends only on whether the file name holds a date and time.
        plan.header.headerHour = 25;
        std::string path = Write(plan, nullptr, c.name);
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0) << c.name;
        PlayInfo info{};
        file.GetFileInfo(&info);
        EXPECT_STREQ(FormatDateTimeText(info.start).c_str(), c.start) << c.name;
    }
}

// Each audio code is matched to the type, sub-type and frame size the reader must report, and its
// audio frames must come back byte for byte.
TEST_F(FileH264Test, EachAudioCodeGivesItsTypeAndSubTypeAndItsFramesUnchanged) {
    struct Case {
        uint32_t code;
        int type;
        int subType;
        int frameBytes;
    } cases[] = {
        {1, 2, 1, 1280},  {2, 1, 0, 1280},  {3, 3, 1, 1280},  {4, 3, 5, 1280},  {5, 3, 4, 1280},
        {6, 3, 2, 1280},  {7, 2, 5, 1280},  {8, 2, 4, 1280},  {9, 2, 2, 1280},  {10, 8, 0, 1280},
        {11, 7, 0, 1280}, {12, 4, 3, 8192}, {13, 4, 2, 8192}, {15, 4, 4, 8192}, {16, 1, 0, 1280},
        {17, 6, 0, 1280}, {18, 5, 0, 1280}, {14, 0, 0, 1280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("audio code " + std::to_string(c.code));
        GrecRecordingPlan plan = ShortPlan(1);
        plan.audioCode = c.code;
        // Even codes are written with the other audio tag, so both tags are read for both
        // parities.
        plan.audioWbTag = c.code % 2 == 0;  // both audio tags
        GrecRecording rec;
        std::string path = Write(plan, &rec);
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        AVWaveFormat wf{};
        int frameBytes = 0, type = -9, sub = -9;
        // GetWaveFormat fills the wave format and writes the frame size, type and sub-type through
        // the three pointers.
        file.GetWaveFormat(&wf, &frameBytes, &type, &sub);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(sub, c.subType);
        EXPECT_EQ(frameBytes, c.frameBytes);
        EXPECT_EQ(wf.channels, 1);
        EXPECT_EQ(wf.samplesPerSec, 8000u);
        EXPECT_EQ(wf.bitsPerSample, 16);

        std::vector<TakenFrame> audio = OfTypes(ReadAll(&file), {AVFRAME_AUDIO});
        ASSERT_EQ(audio.size(), rec.audio.frames.size());
        for (size_t i = 0; i < audio.size(); ++i)
            EXPECT_EQ(audio[i].data, rec.audio.frames[i].data) << i;
    }
}

// Writes headers with chosen audio values and checks which of them the wave format keeps and which
// fall back to 8000 Hz, mono, 16 bits.
TEST_F(FileH264Test, HeaderAudioValuesReachTheWaveFormatByAudioType) {
    struct Case {
        uint32_t code;
        uint32_t channels, rate, bits;
        uint16_t wantChannels;
        uint32_t wantRate;
        uint16_t wantBits;
    } cases[] = {
        {13, 2, 16000, 16, 2, 16000, 16},         // AAC takes the header's values
        {16, 1, 11025, 8, 1, 11025, 8},           // so does the ADPCM voice coding
        {1, 2, 16000, 8, 1, 8000, 16},            // type 2 is always 8000 Hz mono 16-bit
        {17, 2, 16000, 8, 1, 8000, 16},           // G.711 keeps the defaults
        {13, 2, 0, 0, 1, 8000, 16},               // neither rate nor bits: 8000 Hz mono 16-bit
        {13, 0xFFFFFFFF, 8000, 16, 1, 8000, 16},  // no real channel count
        {13, 1, 8000, 0x7FFFFFFF, 1, 8000, 16},   // no real sample size
    };
    for (const Case& c : cases) {
        grecrec::GrecHeaderSpec h;
        h.audioCode = c.code;
        h.audioChannels = c.channels;
        h.audioRate = c.rate;
        h.audioBits = c.bits;
        // Two video chunks 40000 time units apart are enough for Open to succeed, so only the
        // header's audio fields change between cases.
        grecrec::GrecWriter writer(h);
        writer.WriteVideo(true, 1000000, std::vector<uint8_t>(100, 0x11));
        writer.WriteVideo(false, 1040000, std::vector<uint8_t>(100, 0x22));
        std::string path = Save(writer);
        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        AVWaveFormat wf{};
        int frameBytes = 0, type = 0, sub = 0;
        file.GetWaveFormat(&wf, &frameBytes, &type, &sub);
        EXPECT_EQ(wf.channels, c.wantChannels) << "code " << c.code << " ch " << c.channels;
        EXPECT_EQ(wf.samplesPerSec, c.wantRate) << "code " << c.code << " ch " << c.channels;
        EXPECT_EQ(wf.bitsPerSample, c.wantBits) << "code " << c.code << " ch " << c.channels;
        // blockAlign is channels times bits over 8; for example, the first case gives 2 * 16 / 8 =
        // 4.
        EXPECT_EQ(wf.blockAlign, c.wantChannels * c.wantBits / 8);
    }
}

// Plants a fake key-frame chunk at the default data start, so the reader passes only if it starts
// where the header's data-start word says.
TEST_F(FileH264Test, TheDataStartsWhereTheHeaderSays) {
    for (bool index : {true, false}) {
        GrecRecordingPlan plan = ShortPlan(1);
        plan.index = index;
        // With a data-start word of 1024, the recording's data are expected to begin at byte 1536.
        plan.header.dataStartWord = 1024;
        grecrec::GrecWriter writer{grecrec::GrecHeaderSpec{}};
        GrecRecording rec;
        ASSERT_TRUE(grecrec::BuildGrecRecording(plan, &writer, &rec, nullptr));
        // The plan is built in memory rather than written to disk, so its bytes can be patched
        // before saving.
        ASSERT_EQ(rec.dataStart, 1536);
        // Something that looks like a key frame where the data area would start by default.
        std::vector<uint8_t>& bytes = writer.bytes();
        // The fake chunk has the key-frame tag at byte 512, 16 at byte 516, and a time of 1 at
        // byte 528.
        StoreLE32(bytes.data() + 512, grecrec::kTagKeyFrame);
        StoreLE32(bytes.data() + 516, 16);
        StoreLE64(bytes.data() + 512 + 16, 1);
        std::string path = Save(writer);

        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        // Had the reader begun at byte 512, the first frame time would be 1 and the frame count
        // would include the fake chunk.
        EXPECT_EQ(file.DataStart(), 1536);
        PlayInfo info{};
        file.GetFileInfo(&info);
        const uint64_t first = info.firstFrameTime;
        EXPECT_EQ(first, rec.firstVideoTime) << "index " << index;
        std::vector<TakenFrame> frames = ReadAll(&file);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().time, rec.firstVideoTime);
        EXPECT_EQ(frames.size(), rec.chunks.size());
    }
}

// Without an index, a recording may start with audio and then an information record before its
// first key frame.
TEST_F(FileH264Test, ARecordingWithoutIndexMayStartWithAudio) {
    GrecRecordingPlan plan = ShortPlan(2);
    plan.index = false;
    // leadingAudio makes the writer put an audio chunk first, which the asserts below check.
    plan.leadingAudio = true;
    GrecRecording rec;
    std::string path = Write(plan, &rec);
    ASSERT_EQ(rec.chunks[0].type, ChunkType::Audio);
    ASSERT_EQ(rec.chunks[1].type, ChunkType::Info);

    CFileH264 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    PlayInfo info{};
    file.GetFileInfo(&info);
    const uint64_t first = info.firstFrameTime;
    const uint64_t last = info.lastFrameTime;
    // The first frame time must be the first video chunk's time, not the time of the leading
    // audio.
    EXPECT_EQ(first, rec.firstVideoTime);
    EXPECT_EQ(last, rec.lastVideoTime);
    EXPECT_EQ(info.durationMs, 1960);
    std::vector<TakenFrame> frames = ReadAll(&file);
    ASSERT_EQ(frames.size(), rec.chunks.size());
    EXPECT_EQ(frames[0].type, AVFRAME_AUDIO);
    EXPECT_EQ(frames[1].type, AVFRAME_INFO);
    EXPECT_EQ(frames[2].type, AVFRAME_VIDEO_KEY);
}

// Key frames of channel 1 are written half a second after those of channel 0, each followed by an
// ordinary frame 40000 later.
TEST_F(FileH264Test, TheIndexKeepsOnlyKeyFramesOfChannelZero) {
    // Key frames of channels 0 and 1 alternate; only channel 0's are reached by steps.
    grecrec::GrecWriter writer{grecrec::GrecHeaderSpec{}};
    const uint64_t base = 1700000000000000ull;
    for (int second = 0; second < 4; ++second) {
        for (uint8_t channel : {uint8_t{0}, uint8_t{1}}) {
            // For example, second 3 of channel 1 starts at base + 3500000, and its ordinary frame
            // is at base + 3540000.
            const uint64_t t = base + second * 1000000ull + channel * 500000ull;
            std::vector<uint8_t> payload(64, static_cast<uint8_t>(0x10 * channel + second));
            writer.WriteVideo(true, t, payload, channel);
            writer.WriteVideo(false, t + 40000, std::vector<uint8_t>(32, 0xAA), channel);
        }
    }
    // The index is written after all the chunks, so it covers both channels.
    writer.WriteIndex();
    std::string path = Save(writer);

    CFileH264 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    ASSERT_TRUE(file.HasIndex());
    PlayInfo info{};
    file.GetFileInfo(&info);
    const uint64_t last = info.lastFrameTime;
    // base + 3540000 is channel 1's last ordinary frame, so the last frame time is taken over
    // every channel.
    EXPECT_EQ(last, base + 3540000ull);  // the last video chunk, of whichever channel
    // SeekIFrame takes the 64-bit time as its low and high 32-bit halves.
    ASSERT_EQ(file.SeekIFrame(static_cast<uint32_t>(last), static_cast<uint32_t>(last >> 32), 0),
              0);
    AVFrameRecord key{};
    ASSERT_EQ(file.ReadFrame(&key, nullptr), 0);
    ASSERT_EQ(key.type, AVFRAME_VIDEO_KEY);
    // The first byte of a key-frame payload is 0x10 * channel + second, so 3 is channel 0's key
    // frame at second 3.
    ASSERT_EQ(key.data[0], 3);
    std::vector<int> seconds;
    // The loop is capped at ten steps and stops at the first ForwardIFrame that does not return 0.
    for (int i = 0; i < 10; ++i) {
        AVFrameRecord out{};
        if (file.ForwardIFrame(&out, nullptr) != 0)
            break;
        ASSERT_EQ(out.length, 64u);
        seconds.push_back(out.data[0]);
    }
    // The steps give channel 0's key frames at seconds 2, 1 and 0 and never a channel 1 payload;
    // every one has the key frames' 64-byte length.
    EXPECT_EQ(seconds, (std::vector<int>{2, 1, 0}));
}

// An index whose magic value differs is dropped, and the reader falls back to scanning the data.
TEST_F(FileH264Test, AnIndexWithAnotherMagicIsIgnored) {
    GrecRecordingPlan plan = ShortPlan(3);
    // 0x01020304 is used only because it differs from the index magic the reader expects.
    plan.indexMagic = 0x01020304;
    GrecRecording rec;
    std::string path = Write(plan, &rec);
    CFileH264 file;
    ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
    EXPECT_FALSE(file.HasIndex());
    // The data area still ends at the index offset, so the rejected index is never read as chunks.
    EXPECT_EQ(file.DataEnd(), rec.indexOffset);  // the data still end where the index starts
    PlayInfo info{};
    file.GetFileInfo(&info);
    const uint64_t last = info.lastFrameTime;
    EXPECT_EQ(last, rec.lastVideoTime);
    // A full read gives every chunk even though the reader has no index.
    EXPECT_EQ(ReadAll(&file).size(), rec.chunks.size());
}

}  // namespace
