/*
 * Writes files through the AVI writer in a temporary directory, reads them back whole and checks
 * header fields at offsets fixed for one audio track, the chain of chunks in "movi" and the idx1
 * entries. A parameterised case checks the derived timing and audio fields for several rates;
 * other cases cover the provisional header before close, odd-length padding, the updated audio
 * format, the track limit, open failures and file mode, the size limit and failing writes. When
 * ffprobe is installed, a file of real H.264 frames, PCM audio and text is also read by ffprobe
 * and ffmpeg.
 */
#include "AviWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "ClipEncoder.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;

// Fixed places of the header area with one audio track.
constexpr size_t kAvih = 32;        // data of "avih"
// The video LIST starts at 88 (12 RIFF bytes, 12 hdrl bytes, 8 + 56 of avih); its strh data
// follows 12 + 8 bytes later.
constexpr size_t kVideoStrh = 108;  // data of the video "strh"
// 108 + 56 bytes of strh data + the 8-byte strf head.
constexpr size_t kVideoStrf = 172;  // data of the video "strf"
// 172 + 40 bytes of the video strf data.
constexpr size_t kAudioList = 212;  // the audio stream's "LIST"
// 212 + LIST head (8) + "strl" (4) + strh head (8).
constexpr size_t kAudioStrh = 232;  // data of the audio "strh"
// 232 + 56 + the 8-byte strf head.
constexpr size_t kAudioStrf = 296;  // data of the audio "strf"

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // A read past the end gives a sentinel value, so a short file fails the comparison instead of
    // reading outside the vector.
    return at + 4 <= b.size() ? LoadLE32(b.data() + at) : 0xDEADBEEF;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? LoadLE16(b.data() + at) : 0xDEAD;
}
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(b.data() + at), 4) : "";
}

struct Chunk {
    std::string tag;
    uint32_t offset;
    uint32_t length;
};

// The chunks of the "movi" list, walked by their own lengths.
std::vector<Chunk> MoviChunks(const std::vector<uint8_t>& b) {
    std::vector<Chunk> out;
    // The end comes from the "movi" size, so the walk stops before idx1 in a closed file.
    const uint32_t end = kAviMoviListOffset + 8 + U32(b, kAviMoviListOffset + 4);
    uint32_t at = kAviHeaderBytes;
    while (at + 8 <= end && at + 8 <= b.size()) {
        const uint32_t length = U32(b, at + 4);
        out.push_back(Chunk{Tag(b, at), at, length});
        // Steps over the pad byte of odd lengths the way the writer lays chunks out.
        at += 8 + length + (length & 1);
    }
    return out;
}

struct LayoutCase {
    const char* name;
    double frameRate;
    int channels;
    int samplesPerSec;
    int bits;
    // expected
    uint32_t usPerFrame;
    uint32_t videoRate;
    uint32_t audioScale;
    uint32_t audioRate;
    uint16_t blockAlign;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class AviLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(AviLayout, HeaderFieldsAfterClose) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("out.avi");
    int error = -1;
    auto file = AviOpenOutputFile(path.c_str(), &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, AVI_ERR_NONE);
    ASSERT_EQ(AviSetVideo(file.get(), 352, 288, c.frameRate, "h264"), 0);
    // The byte rate is passed in bits per second, as AviSetAudio takes it.
    ASSERT_EQ(AviSetAudio(file.get(), c.channels, c.samplesPerSec, c.bits, 1,
                          c.channels * c.bits * c.samplesPerSec),
              0);
    // Five bytes, an odd length, so each frame chunk carries a pad byte.
    const uint8_t frame[5] = {0, 0, 0, 1, 0x65};
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(AviWriteFrame(file.get(), frame, sizeof frame, i % 25 == 0), 0);
    // No function sets these; they are filled in directly before close.
    file->rangeStart = 1714658910;
    file->rangeEnd = 1714658920;
    file->audioBuffer = 2560;
    ASSERT_EQ(AviClose(file.get()), 0);

    const std::vector<uint8_t> b = ReadFileBytes(path);
    ASSERT_GT(b.size(), kAviHeaderBytes);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(Tag(b, 8), "AVI ");
    // The stream lists end at kAudioList + 100; the hdrl size counts from offset 20.
    EXPECT_EQ(U32(b, 16), kAudioList + 100 - 20);  // header list: both stream lists
    EXPECT_EQ(U32(b, kAvih + 0), c.usPerFrame);
    // 0x110: index and interleaved, since the index was written.
    EXPECT_EQ(U32(b, kAvih + 12), 0x110u);
    EXPECT_EQ(U32(b, kAvih + 16), 100u);  // total frames
    EXPECT_EQ(U32(b, kAvih + 24), 2u);    // streams: video and the declared audio track
    EXPECT_EQ(U32(b, kAvih + 32), 352u);
    EXPECT_EQ(U32(b, kAvih + 36), 288u);
    // Integer part only: 29.97 gives 29 and 12.5 gives 12.
    EXPECT_EQ(U32(b, kAvih + 44), static_cast<uint32_t>(c.frameRate));
    EXPECT_EQ(U32(b, kAvih + 48), 1714658910u);
    EXPECT_EQ(U32(b, kAvih + 52), 1714658920u);

    EXPECT_EQ(Tag(b, kVideoStrh), "vids");
    EXPECT_EQ(Tag(b, kVideoStrh + 4), "h264");
    // Scale 1000000 because rateNum and rateDen are left at 0.
    EXPECT_EQ(U32(b, kVideoStrh + 20), 1000000u);
    EXPECT_EQ(U32(b, kVideoStrh + 24), c.videoRate);
    EXPECT_EQ(U32(b, kVideoStrh + 32), 100u);
    EXPECT_EQ(U32(b, kVideoStrf + 4), 352u);
    EXPECT_EQ(Tag(b, kVideoStrf + 16), "h264");
    EXPECT_EQ(U32(b, kVideoStrf + 20), 352u * 288u * 3u);

    EXPECT_EQ(Tag(b, kAudioStrh), "auds");
    EXPECT_EQ(U32(b, kAudioStrh + 8), kAviAudioHeaderMark);
    EXPECT_EQ(U32(b, kAudioStrh + 12), 2560u);
    EXPECT_EQ(U32(b, kAudioStrh + 20), c.audioScale);
    EXPECT_EQ(U32(b, kAudioStrh + 24), c.audioRate);
    // The stream length is 0 because the audio track got no chunks.
    EXPECT_EQ(U32(b, kAudioStrh + 32), 0u);            // no audio written
    EXPECT_EQ(U32(b, kAudioStrh + 44), c.audioScale);  // sample size
    EXPECT_EQ(U16(b, kAudioStrf + 0), 1);
    EXPECT_EQ(U16(b, kAudioStrf + 2), c.channels);
    EXPECT_EQ(U32(b, kAudioStrf + 4), static_cast<uint32_t>(c.samplesPerSec));
    EXPECT_EQ(U32(b, kAudioStrf + 8), c.audioRate);
    EXPECT_EQ(U16(b, kAudioStrf + 12), c.blockAlign);
    EXPECT_EQ(U16(b, kAudioStrf + 14), c.bits);

    EXPECT_EQ(Tag(b, kAudioList + 100), "LIST");  // the INFO list
    EXPECT_EQ(Tag(b, kAudioList + 108), "INFO");
    EXPECT_EQ(Tag(b, kAudioList + 112), "ISFT");
    EXPECT_EQ(Tag(b, kAudioList + 184), "JUNK");
    EXPECT_EQ(Tag(b, kAviMoviListOffset), "LIST");
    EXPECT_EQ(Tag(b, kAviMoviListOffset + 8), "movi");

    // 100 chunks of 5 bytes padded to 6, then the index.
    const uint32_t moviEnd = kAviHeaderBytes + 100 * 14;
    // The movi size counts from offset 2044, the "movi" tag.
    EXPECT_EQ(U32(b, kAviMoviListOffset + 4), moviEnd - 2044);
    EXPECT_EQ(Tag(b, moviEnd), "idx1");
    // 100 entries of 16 bytes.
    EXPECT_EQ(U32(b, moviEnd + 4), 1600u);
    EXPECT_EQ(b.size(), moviEnd + 8 + 1600u);
    EXPECT_EQ(Tag(b, moviEnd + 8), "00dc");
    EXPECT_EQ(U32(b, moviEnd + 12), kAviKeyFrameFlag);
    EXPECT_EQ(U32(b, moviEnd + 16), kAviHeaderBytes);  // absolute offsets
    EXPECT_EQ(U32(b, moviEnd + 20), 5u);
    // The second entry's flags: only every 25th frame has kAviKeyFrameFlag.
    EXPECT_EQ(U32(b, moviEnd + 8 + 16 + 4), 0u);  // the second frame is no key frame
    EXPECT_EQ(U32(b, moviEnd + 8 + 16 + 8), kAviHeaderBytes + 14);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AviLayout,
    testing::Values(LayoutCase{"pal_mono16_8k", 25, 1, 8000, 16, 40000, 25000000, 1, 16000, 1},
                    LayoutCase{"no_rate", 0, 1, 8000, 16, 0, 0, 1, 16000, 1},
                    LayoutCase{"ntsc_stereo16_48k", 29.97, 2, 48000, 16, 33367, 29970000, 1, 192000,
                               1},
                    LayoutCase{"quad16_16k", 12.5, 4, 16000, 16, 80000, 12500000, 2, 128000, 2}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A file still being written must already carry a header readers accept.
TEST(AviWriter, ProvisionalHeaderBeforeClose) {
    TempDir dir;
    const std::string path = dir.file("open.avi");
    auto file = AviOpenOutputFile(path.c_str());
    ASSERT_TRUE(file);
    // Right after opening the file holds only the zeroed header area.
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>(kAviHeaderBytes, 0));
    ASSERT_EQ(AviSetVideo(file.get(), 176, 144, 25, "xvid"), 0);
    ASSERT_EQ(AviSetAudio(file.get(), 1, 8000, 16, 1, 128000), 0);
    const uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(AviWriteFrame(file.get(), data, 4, 1), 0);

    const std::vector<uint8_t> b = ReadFileBytes(path);
    EXPECT_EQ(U32(b, 4), kAviProvisionalSize);
    // Frame count and the integer rate stay 0 until the final header.
    EXPECT_EQ(U32(b, kAvih + 16), 0u);  // frames not yet counted
    EXPECT_EQ(U32(b, kAvih + 44), 0u);
    EXPECT_EQ(Tag(b, kVideoStrh + 4), "xvid");
    EXPECT_EQ(U32(b, kAudioStrh + 8), 0u);
    // Without the INFO list, JUNK follows the audio list directly.
    EXPECT_EQ(Tag(b, kAudioList + 100), "JUNK");  // no INFO list yet
    EXPECT_EQ(U32(b, kAviMoviListOffset + 4), kAviProvisionalSize);
    // The first chunk lands at kAviHeaderBytes.
    EXPECT_EQ(Tag(b, kAviHeaderBytes), "00dc");
    EXPECT_EQ(AviClose(file.get()), 0);
}

TEST(AviWriter, OddChunksArePaddedAndAudioCounted) {
    TempDir dir;
    const std::string path = dir.file("pad.avi");
    auto file = AviOpenOutputFile(path.c_str());
    ASSERT_TRUE(file);
    // A codec text starting with "RGB" leaves the handler empty.
    ASSERT_EQ(AviSetVideo(file.get(), 176, 144, 25, "RGB "), 0);
    ASSERT_EQ(AviSetAudio(file.get(), 2, 8000, 16, 1, 256000), 0);
    const uint8_t text[3] = {'a', 'b', 'c'};
    const std::vector<uint8_t> pcm(640, 7);
    ASSERT_EQ(AviWriteText(file.get(), text, 3), 0);
    ASSERT_EQ(AviWriteAudio(file.get(), pcm.data(), 640), 0);
    ASSERT_EQ(AviWriteAudio(file.get(), pcm.data(), 640), 0);
    // Zero length: only the 8-byte head is written, with no pad byte.
    ASSERT_EQ(AviWriteFrame(file.get(), text, 0, 0), 0);  // an empty frame is a chunk too
    ASSERT_EQ(AviClose(file.get()), 0);

    const std::vector<uint8_t> b = ReadFileBytes(path);
    const std::vector<Chunk> chunks = MoviChunks(b);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].tag, "02tx");  // no stream of that number: players skip it
    EXPECT_EQ(chunks[0].length, 3u);
    // Head (8) + 3 data bytes put the pad byte at offset + 11.
    EXPECT_EQ(b[chunks[0].offset + 11], 0);  // the pad byte
    // 8 + 3 + 1 bytes past the text chunk.
    EXPECT_EQ(chunks[1].offset, chunks[0].offset + 12);
    EXPECT_EQ(chunks[1].tag, "01wb");
    EXPECT_EQ(chunks[3].tag, "00dc");
    EXPECT_EQ(chunks[3].length, 0u);
    EXPECT_EQ(U32(b, kVideoStrh + 4), 0u);      // an RGB codec has no handler
    // Stereo 16-bit gives s = 4, so 4 × 1280 / 4.
    EXPECT_EQ(U32(b, kAudioStrh + 32), 1280u);  // 4 x bytes / 4
    EXPECT_EQ(U32(b, kAvih + 16), 1u);
}

TEST(AviWriter, UpdatedAudioFormatReachesTheFinalHeader) {
    TempDir dir;
    const std::string path = dir.file("aac.avi");
    auto file = AviOpenOutputFile(path.c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(AviSetVideo(file.get(), 176, 144, 25, "h264"), 0);
    ASSERT_EQ(AviSetAudio(file.get(), 1, 8000, 16, 1, 128000), 0);
    ASSERT_EQ(AviUpdateAudio(file.get(), 2, 16000, 16), 0);
    ASSERT_EQ(AviClose(file.get()), 0);
    const std::vector<uint8_t> b = ReadFileBytes(path);
    EXPECT_EQ(U16(b, kAudioStrf + 2), 2);
    EXPECT_EQ(U32(b, kAudioStrf + 4), 16000u);
    // 2 × 16 × 16000 / 8 = 64000 bytes per second, recomputed by AviUpdateAudio.
    EXPECT_EQ(U32(b, kAudioStrf + 8), 64000u);
    EXPECT_EQ(U32(b, kAudioStrh + 24), 64000u);
}

TEST(AviWriter, EightAudioTracksFitAndANinthIsRefused) {
    TempDir dir;
    const std::string path = dir.file("tracks.avi");
    auto file = AviOpenOutputFile(path.c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(AviSetVideo(file.get(), 176, 144, 25, "h264"), 0);
    for (int i = 0; i < kAviMaxAudioTracks; ++i)
        ASSERT_EQ(AviSetAudio(file.get(), 1, 8000, 16, 1, 128000), 0);
    // The ninth call finds no free track slot.
    EXPECT_EQ(AviSetAudio(file.get(), 1, 8000, 16, 1, 128000), -1);
    EXPECT_EQ(AviGetError(file.get()), AVI_ERR_UNKNOWN);
    const uint8_t pcm[2] = {};
    // Goes to the current track, the eighth one added.
    ASSERT_EQ(AviWriteAudio(file.get(), pcm, 2), 0);
    ASSERT_EQ(AviClose(file.get()), 0);
    const std::vector<uint8_t> b = ReadFileBytes(path);
    // Eight audio streams plus video.
    EXPECT_EQ(U32(b, kAvih + 24), 9u);
    EXPECT_EQ(Tag(b, kAviHeaderBytes), "08wb");  // the last track added is the current one
    EXPECT_EQ(Tag(b, kAviMoviListOffset), "LIST");
}

TEST(AviWriter, OpenFailuresAndPermissions) {
    TempDir dir;
    int error = 0;
    // The directory does not exist, so open fails.
    EXPECT_FALSE(AviOpenOutputFile(dir.file("missing/out.avi").c_str(), &error));
    EXPECT_EQ(error, AVI_ERR_OPEN);
    EXPECT_FALSE(AviOpenOutputFile("", &error));
    EXPECT_EQ(error, AVI_ERR_OPEN);

    // With mask 022 the writer's 0666 becomes 0644; the old mask is restored at once so other
    // tests are unaffected.
    const mode_t old = umask(022);
    const std::string path = dir.file("mode.avi");
    auto file = AviOpenOutputFile(path.c_str());
    umask(old);
    ASSERT_TRUE(file);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AviWriter, ChunkPastTheSizeLimitIsRefusedAndNotIndexed) {
    TempDir dir;
    auto file = AviOpenOutputFile(dir.file("limit.avi").c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(AviSetVideo(file.get(), 176, 144, 25, "h264"), 0);
    const uint8_t data[64] = {};
    ASSERT_EQ(AviWriteFrame(file.get(), data, 64, 1), 0);
    // As if the file had grown to just below the limit.
    file->position = kAviMaxFileBytes - 100;
    // Needs kAviMaxFileBytes - 100 + 8 + 64 + 8 + 2 × 16, 12 bytes past the limit.
    EXPECT_EQ(AviWriteFrame(file.get(), data, 64, 1), -1);
    EXPECT_EQ(AviGetError(file.get()), AVI_ERR_SIZELIMIT);
    EXPECT_EQ(file->index.size(), 1u);
    EXPECT_EQ(file->videoFrames, 1);
    // Back to the real end (2048 + 8 + 64) so the index and the cut land after the one written
    // chunk.
    file->position = kAviHeaderBytes + 72;
    EXPECT_EQ(AviClose(file.get()), 0);
}

TEST(AviWriter, FailedWriteIsReportedAndLeavesNoIndexEntry) {
    TempDir dir;
    const std::string path = dir.file("fail.avi");
    auto file = AviOpenOutputFile(path.c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(AviSetVideo(file.get(), 176, 144, 25, "h264"), 0);
    const uint8_t data[64] = {};
    ASSERT_EQ(AviWriteFrame(file.get(), data, 64, 1), 0);
    // The descriptor now refuses writes, as a full disk would.
    const int readOnly = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // Kept so it can be closed at the end; AviClose closes the read-only one.
    const int writable = file->fd;
    file->fd = readOnly;
    EXPECT_EQ(AviWriteFrame(file.get(), data, 64, 0), -1);
    EXPECT_EQ(AviGetError(file.get()), AVI_ERR_WRITE);
    EXPECT_EQ(AviWriteText(file.get(), data, 10), -1);
    EXPECT_EQ(file->index.size(), 1u);
    // A refused chunk leaves position where it was.
    EXPECT_EQ(file->position, kAviHeaderBytes + 72);
    // Both the index and the final header fail; the header's failure sets the code last, so
    // AVI_ERR_CLOSE.
    EXPECT_EQ(AviClose(file.get()), -1);
    EXPECT_EQ(AviGetError(file.get()), AVI_ERR_CLOSE);
    close(writable);
}

TEST(AviWriter, ErrorTexts) {
    EXPECT_STREQ(AviErrorText(AVI_ERR_NONE), "aviwriter - No Error");
    EXPECT_STREQ(AviErrorText(AVI_ERR_SIZELIMIT), "aviwriter - AVI file size limit reached");
    EXPECT_STREQ(AviErrorText(AVI_ERR_WRITE_INDEX),
                 "aviwriter - Error writing index (file may still be useable)");
    EXPECT_STREQ(AviErrorText(AVI_ERR_UNKNOWN), "aviwriter - Unkown Error");
    // Values outside the enum's range fall back to the last text.
    EXPECT_STREQ(AviErrorText(99), "aviwriter - Unkown Error");
    EXPECT_STREQ(AviErrorText(-1), "aviwriter - Unkown Error");
}

// A file of real H.264 frames, PCM audio and text, read by ffprobe and ffmpeg.
TEST(AviWriter, FfprobeReadsStreamsOfAWrittenFile) {
    if (!testsupport::ProgramAvailable("ffprobe"))
        GTEST_SKIP() << "ffprobe not installed";
    std::string error;
    ClipSpec spec;
    spec.frameCount = 50;
    auto clip = ClipEncoder::Get(spec, &error);
    ASSERT_TRUE(clip) << error;
    TempDir dir;
    const std::string path = dir.file("probe.avi");
    auto file = AviOpenOutputFile(path.c_str());
    ASSERT_TRUE(file);
    ASSERT_EQ(AviSetVideo(file.get(), spec.width, spec.height, 25, "h264"), 0);
    ASSERT_EQ(AviSetAudio(file.get(), 1, 8000, 16, 1, 128000), 0);
    // 320 mono 16-bit samples at 8000 Hz, one 40 ms chunk per frame at 25 fps.
    const std::vector<uint8_t> pcm(640, 0);  // 40 ms
    const std::vector<uint8_t> text(432, 'T');
    for (const AccessUnit& au : clip->units) {
        ASSERT_EQ(AviWriteAudio(file.get(), pcm.data(), pcm.size()), 0);
        // A text chunk before each key frame, as in a recording.
        if (au.key) {
            ASSERT_EQ(AviWriteText(file.get(), text.data(), text.size()), 0);
        }
        ASSERT_EQ(AviWriteFrame(file.get(), au.data.data(), au.data.size(), au.key), 0);
    }
    ASSERT_EQ(AviClose(file.get()), 0);

    testsupport::ProgramResult r;
    ASSERT_TRUE(testsupport::RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,channels,"
         "duration",
         "-of", "compact=p=0:nk=0", path},
        &r));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("codec_name=h264|width=176|height=144|r_frame_rate=25/1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("nb_read_frames=50"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("codec_name=pcm_s16le|sample_rate=8000|channels=1"), std::string::npos)
        << r.out;
    // 50 frames at 25 fps, matched by 50 × 40 ms of audio.
    EXPECT_NE(r.out.find("duration=2.000000"), std::string::npos) << r.out;

    // Every chunk decodes as what it is: the text chunks are nobody's pictures.
    ASSERT_TRUE(testsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path,
                                         "-map", "0", "-f", "null", "-"},
                                        &r));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
