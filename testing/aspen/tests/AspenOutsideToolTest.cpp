/*
 * Writes recordings with AspenWriter::Write and has the ffprobe and ffmpeg programs read them
 * back. It checks each stream's type, codec, size and packet count against the file map, then
 * checks that a full decode of every stream exits cleanly. ParseFlat turns ffprobe's flat output
 * into a key-to-value map that the checks index by stream number.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>

#include "AspenWriter.h"
#include "RunProgram.h"
#include "TestSupport.h"

namespace {

using testsupport::ProgramResult;
using testsupport::RunProgram;

// ffprobe's "flat" output as key -> value (quotes removed).
std::map<std::string, std::string> ParseFlat(const std::string& text) {
    // Lines without '=' are skipped, quotes are stripped only when they enclose the whole value,
    // and a repeated key keeps its last value.
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// streams counts the audio streams only. codec is compared only when there is audio, so it stays
// empty in the silent case.
struct Case {
    const char* name;
    AspenAudio audio;
    int streams;
    bool closed;
    bool text;
    const char* codec;  // FFmpeg's name of the audio codec
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AspenOutsideTool : public ::testing::TestWithParam<Case> {};

TEST_P(AspenOutsideTool, FfprobeAndFfmpegReadEveryStream) {
    const Case& c = GetParam();
    ClipSpec clipSpec;
    clipSpec.frameCount = 50;
    AspenRecording rec;
    rec.video = ClipEncoder::Get(clipSpec);
    ASSERT_TRUE(rec.video);
    rec.audio = c.audio;
    rec.audioStreams = c.streams;
    rec.closed = c.closed;
    RouteSpec routeSpec;
    routeSpec.durationMs = 2000;
    GpsRoute route(routeSpec);
    // A 2 s route gives two fixes, and so two text chunks when text is asked for.
    rec.route = c.text ? &route : nullptr;
    testsupport::TempDir dir;
    const std::string path = dir.file("rec.avi");
    AspenFileMap map;
    std::string error;
    ASSERT_TRUE(AspenWriter::Write(path, rec, &map, &error)) << error;

    ProgramResult probe;
    // ASSERT stops the case when RunProgram reports that it could not run ffprobe.
    ASSERT_TRUE(
        RunProgram({"ffprobe", "-v", "quiet", "-count_packets", "-count_frames", "-show_entries",
                    "stream=codec_type,codec_name,width,height,sample_rate,channels,"
                    "nb_read_packets,nb_read_frames",
                    "-of", "flat", path},
                   &probe));
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    auto v = ParseFlat(probe.out);
    EXPECT_EQ(v["streams.stream.0.codec_type"], "video");
    EXPECT_EQ(v["streams.stream.0.codec_name"], "h264");
    EXPECT_EQ(v["streams.stream.0.width"], "176");
    EXPECT_EQ(v["streams.stream.0.height"], "144");
    // Text chunks ("00tx") carry stream 0's number, so the outside tool counts them as
    // packets of the video stream; every picture still decodes.
    const int texts = map.Count(AspenChunkKind::Text);
    EXPECT_EQ(texts, c.text ? 2 : 0);
    // With text, the count is 50 pictures plus 2 text chunks, which makes 52 packets.
    EXPECT_EQ(v["streams.stream.0.nb_read_packets"], std::to_string(50 + texts));
    EXPECT_EQ(v["streams.stream.0.nb_read_frames"], "50");
    const int audioChunks = map.Count(AspenChunkKind::Audio);
    // The upper bound is 0 for a silent file, so no audio stream is checked.
    for (int s = 1; s <= (c.audio == AspenAudio::None ? 0 : c.streams); ++s) {
        const std::string k = "streams.stream." + std::to_string(s) + ".";
        EXPECT_EQ(v[k + "codec_type"], "audio");
        EXPECT_EQ(v[k + "codec_name"], c.codec);
        EXPECT_EQ(v[k + "sample_rate"], "8000");
        EXPECT_EQ(v[k + "channels"], "1");
        // Audio chunks are split evenly between the streams.
        EXPECT_EQ(v[k + "nb_read_packets"], std::to_string(audioChunks / c.streams));
    }
    // No stream may follow the last expected one.
    EXPECT_EQ(
        v.count("streams.stream." +
                std::to_string(c.audio == AspenAudio::None ? 1 : c.streams + 1) + ".codec_type"),
        0u);

    // Every stream decodes from end to end without a complaint (the text chunks, which the
    // tool takes for pictures, aside).
    ProgramResult decode;
    // -map 0 takes every stream, and the null muxer decodes without writing output.
    ASSERT_TRUE(RunProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0", "-f", "null", "-"},
        &decode));
    EXPECT_EQ(decode.exitCode, 0);
    // Complaints are tolerated only when text chunks are present.
    if (!c.text) {
        EXPECT_EQ(decode.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AspenOutsideTool,
    ::testing::Values(Case{"pcm_closed", AspenAudio::Pcm, 1, true, false, "pcm_s16le"},
                      Case{"pcm_text", AspenAudio::Pcm, 1, true, true, "pcm_s16le"},
                      Case{"pcm_two_streams", AspenAudio::Pcm, 2, true, false, "pcm_s16le"},
                      Case{"alaw_closed", AspenAudio::G711A, 1, true, false, "pcm_alaw"},
                      Case{"mulaw_unclosed", AspenAudio::G711U, 1, false, false, "pcm_mulaw"},
                      Case{"aac_closed", AspenAudio::Aac, 1, true, false, "aac"},
                      Case{"aac_unclosed_text", AspenAudio::Aac, 1, false, true, "aac"},
                      Case{"silent_unclosed", AspenAudio::None, 1, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
