// What the MP4 test writer makes, checked with FFmpeg's own tools: the tracks, the sample
// layout and the creation time the reader's tests rely on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mp4Writer.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

using mp4rec::Mp4RecordingPlan;
using testsupport::ProgramResult;
using testsupport::TempDir;

// Runs ffprobe, logging errors only, on the file and returns its standard output. A failure to run
// or a nonzero exit fails the test, but the output is still returned.
std::string Probe(const std::string& path, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    ProgramResult r;
    EXPECT_TRUE(testsupport::RunProgram(argv, &r));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Each case writes 30 frames with audio and a creation time. It checks that ffprobe decodes all 30
// frames with the right codec, reports the AAC track's rate and channels, and reads the creation
// tag.
TEST(Mp4WriterTest, FfmpegDecodesEveryFrameOfWhatIsWritten) {
    if (!testsupport::ProgramAvailable("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    struct Case {
        const char* name;
        VideoCodec codec;
        int lengthSize;
        int slices;
        bool sei;
    };
    const std::vector<Case> cases = {
        {"H.264, 4-byte lengths", VideoCodec::H264, 4, 1, false},
        {"H.264, 2-byte lengths, SEI, slices", VideoCodec::H264, 2, 3, true},
        {"HEVC", VideoCodec::HEVC, 4, 1, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4RecordingPlan plan;
        plan.video.codec = c.codec;
        plan.video.frameCount = 30;
        plan.video.slices = c.slices;
        plan.lengthSize = c.lengthSize;
        plan.seiBeforeKeyFrames = c.sei;
        // Seconds since 1970 in UTC; the expected text below is their UTC form.
        plan.creationTime = 1710498600;
        mp4rec::Mp4WrittenRecording written;
        std::string error;
        const std::string path = dir.file("rec.mp4");
        ASSERT_TRUE(mp4rec::WriteMp4Recording(path, plan, &written, &error)) << error;
        ASSERT_EQ(written.video.size(), 30u);
        // -count_frames decodes the whole stream, so nb_read_frames counts only pictures that
        // actually decode.
        EXPECT_EQ(Probe(path, {"-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=codec_name,nb_read_frames", "-of", "csv=p=0"}),
                  std::string(c.codec == VideoCodec::HEVC ? "hevc" : "h264") + ",30\n");
        EXPECT_EQ(Probe(path, {"-select_streams", "a:0", "-show_entries",
                               "stream=codec_name,sample_rate,channels", "-of", "csv=p=0"}),
                  "aac,16000,1\n");
        EXPECT_EQ(Probe(path, {"-show_entries", "format_tags=creation_time", "-of", "csv=p=0"}),
                  "2024-03-15T10:30:00.000000Z\n");
    }
}

// A video-only file without a creation tag, a file cut before its movie box that cannot be probed,
// and a length size of 3 that is refused with a message.
TEST(Mp4WriterTest, WithoutCreationTimeOrAudioAndCutShort) {
    if (!testsupport::ProgramAvailable("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed";
    TempDir dir;
    Mp4RecordingPlan plan;
    plan.withAudio = false;
    plan.video.frameCount = 10;
    const std::string path = dir.file("plain.mp4");
    std::string error;
    ASSERT_TRUE(mp4rec::WriteMp4Recording(path, plan, nullptr, &error)) << error;
    EXPECT_EQ(Probe(path, {"-show_entries", "stream=codec_type", "-of", "csv=p=0"}), "video\n");
    // Without the tag, ffprobe prints an empty field.
    EXPECT_EQ(Probe(path, {"-show_entries", "format_tags=creation_time", "-of", "csv=p=0"}), "\n");

    plan.closed = false;
    const std::string cut = dir.file("cut.mp4");
    ASSERT_TRUE(mp4rec::WriteMp4Recording(cut, plan, nullptr, &error)) << error;
    ProgramResult r;
    ASSERT_TRUE(testsupport::RunProgram({"ffprobe", "-v", "error", cut}, &r));
    EXPECT_NE(r.exitCode, 0);  // no movie box: nothing to play

    Mp4RecordingPlan bad;
    bad.lengthSize = 3;
    // The plan is refused before any clip is made, with the reason left in error.
    EXPECT_FALSE(mp4rec::WriteMp4Recording(dir.file("bad.mp4"), bad, nullptr, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
