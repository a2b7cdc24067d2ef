// The ASF writer checked by FFmpeg: streams, every packet's time and size, a clean decode,
// and video packets that come back byte for byte, also when frames span several packets.
#include <gtest/gtest.h>

#include <algorithm>

#include "AsfProbe.h"
#include "AudioEncoder.h"
#include "ByteReader.h"
#include "ClipEncoder.h"
#include "Halvor.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// A fixed time, so the creation date written into the file can be checked exactly.
int64_t FixedClock() {
    return 1700000000;
}

class HalvorTest : public ::testing::Test {
protected:
    // The library state is a static shared by all tests, so each test starts it again and sets the
    // fixed clock.
    void SetUp() override {
        ASSERT_EQ(HALVOR_OK, ASF_LibInit(1));
        ASSERT_EQ(HALVOR_OK, InitCallbackFunc(&FixedClock));
    }

    // Creates a writer with the three streams and begins writing.
    uint32_t Begin(const std::string& path, uint32_t width, uint32_t height) {
        uint32_t w = 0;
        EXPECT_EQ(HALVOR_OK, ASF_CreateWriter(&w, path.c_str()));
        AsfVideoParams v{0, width, height, 16, 512000, 25, 1, 0};
        AsfAudioParams a{1, HALVOR_AUDIO_G726, 8000, 2000, 1};
        uint8_t block[100] = {};
        EXPECT_EQ(HALVOR_OK, ASF_SetVideoStreamParams(w, &m_video, &v));
        EXPECT_EQ(HALVOR_OK, ASF_SetAudioStreamParams(w, &m_audio, &a));
        EXPECT_EQ(HALVOR_OK, ASF_SetBinaryStreamParams(w, &m_status, block, sizeof block));
        EXPECT_EQ(HALVOR_OK, ASF_BeginWriting(w));
        return w;
    }

    TempDir m_dir;
    uint32_t m_video = 0, m_audio = 0, m_status = 0;
};

// What was handed to ASF_WriteFrame, kept to compare with what ffprobe reports per stream.
struct WrittenPacket {
    uint32_t stream;
    uint64_t ms;
    std::vector<uint8_t> data;
    bool key;
};

TEST_F(HalvorTest, StreamsPacketsAndBytesComeBackThroughFfmpeg) {
    ClipSpec spec;
    spec.width = 352;
    spec.height = 288;
    spec.crf = 18;  // key frames larger than one packet
    spec.Duration(2000);
    std::string error;
    auto clip = ClipEncoder::Get(spec, &error);
    ASSERT_TRUE(clip) << error;
    AudioSpec as;
    as.codec = AudioCodec::G726;
    as.g726Kbps = 16;
    as.durationMs = 2000;
    auto audio = AudioEncoder::Get(as, &error);
    ASSERT_TRUE(audio) << error;

    std::string path = m_dir.file("clip.asf");
    uint32_t w = Begin(path, 352, 288);
    std::vector<WrittenPacket> written;
    size_t a = 0;
    for (size_t i = 0; i < clip->units.size(); ++i) {
        const AccessUnit& u = clip->units[i];
        // Microseconds to whole milliseconds, which is what the writer takes.
        uint64_t ms = static_cast<uint64_t>(u.ptsUs / 1000);
        written.push_back({m_video, ms, u.data, u.key});
        // After video frame i, writes each audio frame up to the end of that frame's 40 ms slot at
        // 25 fps. For i = 0, the audio frames with ptsUs <= 40,000 follow the first picture, each
        // stamped 5 ms after it.
        while (a < audio->frames.size() &&
               audio->frames[a].ptsUs <= static_cast<int64_t>((i + 1) * 40000)) {
            written.push_back({m_audio, ms + 5, audio->frames[a].data, true});
            ++a;
        }
        // A status record every tenth picture: 68 bytes when i % 20 is 0 (i = 0, 20, 40), 24 bytes
        // for i = 10 and 30.
        if (i % 10 == 0)
            written.push_back({m_status, ms + 5, std::vector<uint8_t>(i % 20 ? 24 : 68, 7), false});
    }
    // Frames are written in the interleaved order built above; within each stream the times never
    // go down, which is all the writer requires.
    for (const WrittenPacket& p : written)
        ASSERT_EQ(HALVOR_OK, ASF_WriteFrame(w, p.stream, p.ms, p.data.data(),
                                            static_cast<uint32_t>(p.data.size()), p.key));
    ASSERT_EQ(HALVOR_OK, ASF_EndWriting(w));
    ASSERT_EQ(HALVOR_OK, ASF_DestroyWriter(w));

    asfprobe::Report r = asfprobe::Probe(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ("", r.error);
    ASSERT_EQ(3u, r.streams.size());
    const asfprobe::Stream* video = r.ByType("video");
    const asfprobe::Stream* sound = r.ByType("audio");
    ASSERT_TRUE(video && sound && r.ByType("data"));
    EXPECT_EQ("h264", video->codec);
    EXPECT_EQ(352, video->width);
    EXPECT_EQ(288, video->height);
    EXPECT_EQ("adpcm_g726", sound->codec);
    EXPECT_EQ(8000, sound->sampleRate);

    // For each stream, ffprobe must report the same packets in the same order, with the written
    // millisecond times and byte sizes; key flags are compared only for video.
    for (auto [stream, type] :
         {std::pair{m_video, "video"}, std::pair{m_audio, "audio"}, std::pair{m_status, "data"}}) {
        std::vector<asfprobe::Packet> got = r.PacketsOf(type);
        std::vector<const WrittenPacket*> want;
        for (const WrittenPacket& p : written)
            if (p.stream == stream)
                want.push_back(&p);
        ASSERT_EQ(want.size(), got.size()) << type;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(static_cast<int64_t>(want[i]->ms), got[i].ptsMs) << type << " " << i;
            EXPECT_EQ(static_cast<int>(want[i]->data.size()), got[i].size) << type << " " << i;
            if (stream == m_video) {
                EXPECT_EQ(want[i]->key, got[i].key) << i;
            }
        }
    }
    EXPECT_EQ("", asfprobe::DecodeErrors(path));
    // Byte-for-byte equality covers key frames larger than one 3,200-byte packet, which the writer
    // spreads over several packets as fragments.
    std::vector<std::string> md5 = asfprobe::VideoPacketMd5(path);
    ASSERT_EQ(clip->units.size(), md5.size());
    for (size_t i = 0; i < md5.size(); ++i)
        EXPECT_EQ(asfprobe::Md5Hex(clip->units[i].data.data(), clip->units[i].data.size()), md5[i])
            << i;
    // The creation date comes from the clock given to the library.
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 86u);
    // In ASF, the header object's 30 bytes and the file properties' GUID (16), size (8) and file
    // id (16) put the file size at 70 and the creation date at 78. The date counts 100 ns units
    // since 1601, and 1601 lies 11,644,473,600 seconds before 1970.
    EXPECT_EQ((1700000000ull + 11644473600ull) * 10000000ull, LoadLE64(bytes.data() + 78));
    // The file size it declares is its size, the simple index included.
    EXPECT_EQ(bytes.size(), LoadLE64(bytes.data() + 70));
    // The simple index ends the file: an entry a second (the 3,100 ms preroll included),
    // each naming the packet of the last key frame by then. Key frames are at 0 and 1,000 ms.
    const uint8_t indexGuid[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                   0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
    // The first place these 16 bytes occur in the file is taken as the start of the index object.
    auto at = std::search(bytes.begin(), bytes.end(), indexGuid, indexGuid + 16);
    ASSERT_NE(bytes.end(), at);
    const uint8_t* index = &*at;
    // The object size, 16 bytes in, equals the distance to the end of the file, so nothing follows
    // the index.
    ASSERT_EQ(static_cast<uint64_t>(bytes.end() - at), LoadLE64(index + 16));
    // The simple index has GUID (16), size (8), file id (16), then the entry interval at 40 in 100
    // ns units (10,000,000 = 1 s), the maximum packet count at 48, the entry count at 52, and
    // 6-byte entries from 56.
    EXPECT_EQ(10000000u, LoadLE64(index + 40));
    uint32_t count = LoadLE32(index + 52);
    // The last picture is at 1,960 ms, which is 5,060 ms with the preroll, so there are 5 + 1 = 6
    // entries, for 0 to 5 s.
    ASSERT_EQ((1960u + 3100u) / 1000u + 1u, count);
    ASSERT_EQ(56u + 6u * count, LoadLE64(index + 16));
    std::vector<uint32_t> packets;
    for (uint32_t i = 0; i < count; ++i)
        packets.push_back(LoadLE32(index + 56 + 6 * i));
    // The key frame at 0 ms sits at 3,100 ms once the preroll is added, so the entries for 0 to 4
    // s name packet 0. The key frame at 1,000 ms sits at 4,100 ms, so the entry for 5 s names a
    // later packet.
    EXPECT_EQ(std::vector<uint32_t>(5, 0u),
              std::vector<uint32_t>(packets.begin(), packets.begin() + 5));
    EXPECT_GT(packets[5], 0u);
    EXPECT_EQ(packets[5], packets[count - 1]);
    // A seek to 1.3 s goes through the index and must still decode without complaint.
    EXPECT_EQ("", asfprobe::DecodeErrors(path, "1.3"));
}

TEST_F(HalvorTest, AnExistingFileIsNeverOverwritten) {
    std::string path = m_dir.file("taken.asf");
    ASSERT_TRUE(testsupport::WriteFileText(path, "evidence"));
    // Preset to a non-zero value to show that a failed create writes 0 into it.
    uint32_t w = 77;
    EXPECT_EQ(HALVOR_E_EXISTS, ASF_CreateWriter(&w, path.c_str()));
    EXPECT_EQ(0u, w);
    EXPECT_EQ("evidence", testsupport::ReadFileText(path));
}

TEST_F(HalvorTest, MisuseGetsItsOwnResult) {
    uint32_t id = 0;
    AsfVideoParams video{0, 704, 576, 16, 0, 25, 1, 0};
    AsfAudioParams audio{1, HALVOR_AUDIO_G726, 8000, 2000, 1};
    EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_LibInit(2));
    EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_CreateWriter(nullptr, "x"));
    EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_CreateWriter(&id, ""));
    // A missing folder is an I/O failure, not a bad argument.
    EXPECT_EQ(HALVOR_E_IO, ASF_CreateWriter(&id, m_dir.file("no/such/folder.asf").c_str()));
    EXPECT_EQ(HALVOR_E_HANDLE, ASF_SetVideoStreamParams(12345, &id, &video));
    // Id 0 is never handed out, so it is always unknown.
    EXPECT_EQ(HALVOR_E_HANDLE, ASF_WriteFrame(0, 1, 0, "x", 1, 1));
    EXPECT_EQ(HALVOR_E_HANDLE, ASF_DestroyWriter(0));

    uint32_t w = 0;
    ASSERT_EQ(HALVOR_OK, ASF_CreateWriter(&w, m_dir.file("m.asf").c_str()));
    // Beginning with no streams gives HALVOR_E_STREAM, and a frame before Begin gives
    // HALVOR_E_STATE.
    EXPECT_EQ(HALVOR_E_STREAM, ASF_BeginWriting(w));
    EXPECT_EQ(HALVOR_E_STATE, ASF_WriteFrame(w, 1, 0, "x", 1, 1));
    // Rejected in turn: codec 1, width 0, and height 9000, which is above 8192.
    AsfVideoParams badVideo[] = {{1, 704, 576, 16, 0, 25, 1, 0},
                                 {0, 0, 576, 16, 0, 25, 1, 0},
                                 {0, 704, 9000, 16, 0, 25, 1, 0}};
    for (const AsfVideoParams& p : badVideo)
        EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_SetVideoStreamParams(w, &id, &p));
    // Rejected in turn: codec 9, 0 channels, 9000 bytes/s (9000 x 8 / 8000 = 9 bits per sample,
    // outside 2 to 5), and 10 Hz (2000 x 8 / 10 = 1600 bits per sample).
    AsfAudioParams badAudio[] = {{1, 9, 8000, 2000, 1},
                                 {0, 0, 8000, 2000, 1},
                                 {1, HALVOR_AUDIO_G726, 8000, 9000, 1},
                                 {1, 0, 10, 2000, 1}};
    for (const AsfAudioParams& p : badAudio)
        EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_SetAudioStreamParams(w, &id, &p));
    EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_SetBinaryStreamParams(w, &id, nullptr, 4));
    EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_SetBinaryStreamParams(w, &id, "x", kHalvorMaxBinaryBlock + 1));

    uint32_t v = 0, s = 0;
    ASSERT_EQ(HALVOR_OK, ASF_SetVideoStreamParams(w, &v, &video));
    ASSERT_EQ(HALVOR_OK, ASF_SetAudioStreamParams(w, &s, &audio));
    ASSERT_EQ(HALVOR_OK, ASF_BeginWriting(w));
    EXPECT_EQ(HALVOR_E_STATE, ASF_SetVideoStreamParams(w, &id, &video));
    EXPECT_EQ(HALVOR_E_STATE, ASF_BeginWriting(w));
    // Stream 9 was never added to this writer.
    EXPECT_EQ(HALVOR_E_STREAM, ASF_WriteFrame(w, 9, 0, "x", 1, 1));
    EXPECT_EQ(HALVOR_E_ARGUMENT, ASF_WriteFrame(w, v, 0, nullptr, 1, 1));
    EXPECT_EQ(HALVOR_OK, ASF_WriteFrame(w, v, 100, "x", 1, 1));
    // 99 is below the video stream's previous time of 100.
    EXPECT_EQ(HALVOR_E_TIME, ASF_WriteFrame(w, v, 99, "x", 1, 0));
    EXPECT_EQ(HALVOR_OK, ASF_WriteFrame(w, s, 0, "x", 1, 1));  // each stream on its own
    EXPECT_EQ(HALVOR_OK, ASF_EndWriting(w));
    // A finished writer takes no further calls but keeps its id until it is destroyed; after that,
    // the id is unknown.
    EXPECT_EQ(HALVOR_E_STATE, ASF_EndWriting(w));
    EXPECT_EQ(HALVOR_E_STATE, ASF_WriteFrame(w, v, 200, "x", 1, 0));
    EXPECT_EQ(HALVOR_OK, ASF_DestroyWriter(w));
    EXPECT_EQ(HALVOR_E_HANDLE, ASF_EndWriting(w));
    EXPECT_EQ(HALVOR_E_HANDLE, ASF_DestroyWriter(w));
}

// With no frames, the file holds the header, an empty data object and the index, and ffprobe still
// finds all three streams.
TEST_F(HalvorTest, AFileWithoutFramesStillReads) {
    std::string path = m_dir.file("empty.asf");
    uint32_t w = Begin(path, 704, 576);
    ASSERT_EQ(HALVOR_OK, ASF_EndWriting(w));
    ASSERT_EQ(HALVOR_OK, ASF_DestroyWriter(w));
    asfprobe::Report r = asfprobe::Probe(path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(3u, r.streams.size());
    EXPECT_TRUE(r.packets.empty());
}

// The file appears under its name only when finished: before, and for a writer destroyed
// unfinished, the folder holds nothing; a second writer cannot take a name being written.
TEST_F(HalvorTest, OnlyAFinishedFileIsUnderItsName) {
    const std::string path = m_dir.file("whole.asf");
    uint32_t w = Begin(path, 352, 288);
    // One small frame marked key, so the file is mid-write while the folder is checked.
    EXPECT_EQ(HALVOR_OK, ASF_WriteFrame(w, m_video, 0, "\0\0\0\1\x65", 5, 1));
    for (const std::string& name : testsupport::NamesIn(m_dir.path()))
        EXPECT_EQ(0u, name.find(".part-")) << name;  // only the temporary file
    uint32_t second = 0;
    // The name is already spoken for by the unfinished writer, so a second writer for it is
    // refused.
    EXPECT_EQ(HALVOR_E_EXISTS, ASF_CreateWriter(&second, path.c_str()));
    char text[200];
    ASSERT_EQ(HALVOR_OK, ASF_GetLastErrorText(text, sizeof text));
    // The error text is the path followed by the system's message.
    EXPECT_EQ(path + ": File exists", std::string(text));
    ASSERT_EQ(HALVOR_OK, ASF_EndWriting(w));
    ASSERT_EQ(HALVOR_OK, ASF_DestroyWriter(w));
    EXPECT_TRUE(asfprobe::Probe(path).ok);

    const std::string dropped = m_dir.file("dropped.asf");
    w = Begin(dropped, 352, 288);
    EXPECT_EQ(HALVOR_OK, ASF_WriteFrame(w, m_video, 0, "\0\0\0\1\x65", 5, 1));
    ASSERT_EQ(HALVOR_OK, ASF_DestroyWriter(w));
    // Destroying the unfinished writer removed its temporary file, so only the finished file is
    // left.
    EXPECT_EQ(std::vector<std::string>{"whole.asf"}, testsupport::NamesIn(m_dir.path()));
}

}  // namespace
