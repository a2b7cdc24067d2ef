/*
 * Builds test recordings and checks converted files from outside the engine. MakeRecording pairs
 * an encoded clip with a route that the recording points into, and WriteRecording writes the
 * result to disk. The other helpers run ffprobe or ffmpeg as child programs and parse their text
 * output into stream values, packet hashes, packet times, decoded pictures or audio length. A
 * helper whose program fails adds a gtest failure and returns an empty result or -1. Md5Hex and
 * UnitHashes produce framemd5's lowercase hex form, so their lists compare directly with
 * VideoPacketHashes.
 */
#include "ConvertFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "AspenWriter.h"
#include "ClipEncoder.h"
#include "RunProgram.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace convtest {

using testsupport::ProgramResult;
using testsupport::RunProgram;

Recording MakeRecording(int seconds, int tag, int fps) {
    Recording r;
    ClipSpec spec;
    spec.fps = fps;
    spec.tag = tag;
    spec.Duration(seconds * 1000);
    std::string error;
    r.rec.video = ClipEncoder::Get(spec, &error);
    // EXPECT rather than ASSERT because the function returns a value; a failed encode still yields
    // a recording, with a null clip.
    EXPECT_TRUE(r.rec.video) << error;
    RouteSpec route;
    route.durationMs = seconds * 1000;
    r.route = std::make_shared<GpsRoute>(route);
    // rec.route is a plain pointer into the shared route, which the Recording's shared_ptr keeps
    // alive; copies of a Recording point at the same route.
    r.rec.route = r.route.get();
    r.rec.audio = AspenAudio::Pcm;
    return r;
}

std::string WriteRecording(const testsupport::TempDir& dir, const std::string& name,
                           const Recording& recording) {
    const std::string path = dir.file(name);
    std::string error;
    if (!AspenWriter::Write(path, recording.rec, nullptr, &error)) {
        ADD_FAILURE() << "writing " << name << ": " << error;
        return "";
    }
    return path;
}

std::vector<ProbeValues> ProbeStreams(const std::string& path) {
    ProgramResult r;
    std::vector<ProbeValues> streams;
    // -count_frames makes ffprobe decode the streams so that nb_read_frames is filled in; "flat"
    // prints one key=value line per entry.
    if (!RunProgram({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                     "stream=index,codec_name,codec_tag_string,width,height,r_frame_rate,"
                     "avg_frame_rate,nb_read_frames,sample_rate,channels,duration",
                     "-of", "flat", path},
                    &r) ||
        r.exitCode != 0) {
        ADD_FAILURE() << "ffprobe: " << r.err;
        return streams;
    }
    // Lines look like: streams.stream.0.codec_name="h264"
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const std::string prefix = "streams.stream.";
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t dot = line.find('.', prefix.size());
        const size_t eq = line.find('=');
        if (dot == std::string::npos || eq == std::string::npos)
            continue;
        // For example, streams.stream.1.sample_rate=8000 gives index 1, key "sample_rate" and
        // value "8000".
        const size_t index = std::stoul(line.substr(prefix.size(), dot - prefix.size()));
        std::string value = line.substr(eq + 1);
        // String values come quoted and are stripped of both quotes; numbers come bare and are
        // kept as they are.
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        // Growing the vector to the index keeps streams at their own positions whatever order the
        // lines arrive in.
        if (streams.size() <= index)
            streams.resize(index + 1);
        streams[index][line.substr(dot + 1, eq - dot - 1)] = value;
    }
    return streams;
}

std::vector<std::string> VideoPacketHashes(const std::string& path) {
    ProgramResult r;
    std::vector<std::string> hashes;
    if (!RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy",
                     "-f", "framemd5", "-"},
                    &r) ||
        r.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg framemd5: " << r.err;
        return hashes;
    }
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The hash is the last comma-separated field of a framemd5 line; the leading spaces after
        // the comma are skipped.
        const size_t comma = line.rfind(',');
        if (comma != std::string::npos)
            hashes.push_back(line.substr(line.find_first_not_of(' ', comma + 1)));
    }
    return hashes;
}

std::vector<double> VideoPacketTimes(const std::string& path) {
    ProgramResult r;
    std::vector<double> times;
    if (!RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                     "packet=dts_time,size", "-of", "csv=p=0", path},
                    &r) ||
        r.exitCode != 0) {
        ADD_FAILURE() << "ffprobe packets: " << r.err;
        return times;
    }
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        // Each line reads "dts_time,size". Only packets with a positive size are kept, so
        // "0.040000,0" is skipped, but its time still advances the later packets' times.
        if (std::atol(line.c_str() + comma + 1) > 0)
            times.push_back(std::atof(line.c_str()));
    }
    return times;
}

std::string Md5Hex(const uint8_t* data, size_t size) {
    uint8_t md5[16];
    av_md5_sum(md5, data, size);
    // 32 hex digits plus the terminating NUL. Each snprintf writes two digits and a NUL, which the
    // next pair overwrites.
    char text[33];
    for (int k = 0; k < 16; ++k)
        std::snprintf(text + 2 * k, 3, "%02x", md5[k]);
    return text;
}

std::vector<std::string> UnitHashes(const VideoClip& clip, size_t first, size_t count) {
    std::vector<std::string> hashes;
    // Stops at the clip's end, so fewer than count hashes come back when the range runs past it.
    for (size_t i = first; i < clip.units.size() && i < first + count; ++i)
        hashes.push_back(Md5Hex(clip.units[i].data.data(), clip.units[i].data.size()));
    return hashes;
}

bool DecodesCleanly(const std::string& path, std::string* errors) {
    ProgramResult r;
    // -xerror makes ffmpeg stop at the first decode error; the null muxer discards the decoded
    // output.
    if (!RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-map", "0", "-f",
                     "null", "-"},
                    &r))
        return false;
    if (errors)
        *errors = r.err;
    // Both a zero exit code and empty stderr are required, because with -v error ffmpeg prints
    // only errors. errors receives stderr whether or not the decode succeeded.
    return r.exitCode == 0 && r.err.empty();
}

std::vector<std::vector<uint8_t>> DecodeVideo(const testsupport::TempDir& dir,
                                              const std::string& path, int width, int height) {
    std::vector<std::vector<uint8_t>> frames;
    const std::string raw = dir.file("decoded.yuv");
    ProgramResult r;
    if (!RunProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", path, "-map", "0:v:0",
                     "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", raw},
                    &r) ||
        r.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg rawvideo: " << r.err;
        return frames;
    }
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(raw);
    // A yuv420p picture is one luma plane plus two quarter-size chroma planes: 176x144 gives 38016
    // bytes. A trailing partial picture is dropped.
    const size_t frameBytes = static_cast<size_t>(width) * height * 3 / 2;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + frameBytes);
    std::remove(raw.c_str());
    return frames;
}

double AudioSeconds(const testsupport::TempDir& dir, const std::string& path) {
    const std::vector<ProbeValues> streams = ProbeStreams(path);
    // Takes stream 1 as the audio, which assumes the video is at index 0.
    if (streams.size() < 2)
        return -1;
    const int rate =
        std::atoi(streams[1].count("sample_rate") ? streams[1].at("sample_rate").c_str() : "0");
    const int channels =
        std::atoi(streams[1].count("channels") ? streams[1].at("channels").c_str() : "0");
    if (rate <= 0 || channels <= 0)
        return -1;
    const std::string raw = dir.file("decoded.pcm");
    ProgramResult r;
    if (!RunProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", path, "-map", "0:a:0", "-f",
                     "s16le", raw},
                    &r) ||
        r.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg s16le: " << r.err;
        return -1;
    }
    const size_t bytes = testsupport::ReadFileBytes(raw).size();
    std::remove(raw.c_str());
    // s16le uses 2 bytes per sample per channel, so 16000 bytes at 8000 Hz mono is 1.0 s.
    return static_cast<double>(bytes) / (2.0 * channels * rate);
}

double LumaPsnr(const uint8_t* a, int aPitch, const uint8_t* b, int bPitch, int width, int height) {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double d = static_cast<double>(a[y * aPitch + x]) - b[y * bPitch + x];
            sum += d * d;
        }
    }
    // Identical areas would otherwise divide by a zero MSE.
    if (sum == 0)
        return 100;
    const double mse = sum / (static_cast<double>(width) * height);
    // For example, an MSE of 1 gives 10*log10(65025), about 48.1 dB.
    return 10 * std::log10(255.0 * 255.0 / mse);
}

bool HaveFfmpeg() {
    return testsupport::ProgramAvailable("ffmpeg") && testsupport::ProgramAvailable("ffprobe");
}

}  // namespace convtest
