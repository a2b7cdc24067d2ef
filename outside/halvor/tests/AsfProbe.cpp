/*
 * Runs ffprobe and ffmpeg as child processes through RunProgram and turns what they print into
 * values a test can compare. Probe reads ffprobe's compact output line by line, and each "stream"
 * or "packet" line becomes a Stream or Packet in a Report. The other functions each run ffmpeg
 * once with a different output: a null decode, per-packet framemd5 lines, raw gray pictures, or
 * the first data stream's bytes. No function keeps state between calls, so each result comes from
 * one program run on the file as it is then.
 */
#include "AsfProbe.h"

#include <cstddef>
#include <sstream>

extern "C" {
#include <libavutil/md5.h>
}

#include "RunProgram.h"

namespace asfprobe {

namespace {

// "packet|stream_index=0|pts=3100|flags=K_" into its fields.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& line) {
    // Splits on '|' and then at the first '=' only, so a value that holds '=' stays whole; an item
    // with no '=', such as the leading "packet", gets an empty value.
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream in(line);
    std::string item;
    while (std::getline(in, item, '|')) {
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            out.emplace_back(item, "");
        else
            out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return out;
}

// Anything std::stoi rejects, such as "N/A" for a missing width, becomes 0 rather than an
// exception.
int ToInt(const std::string& s) {
    try {
        return std::stoi(s);
    } catch (...) {
        return 0;
    }
}

// "3.140000" seconds into milliseconds; -1 for "N/A".
int64_t ToMs(const std::string& s) {
    // Rounds half away from zero: "3.1404" gives 3140.4 + 0.5 = 3140.9, cut to 3140; "-0.0016"
    // gives -1.6 - 0.5 = -2.1, cut to -2.
    try {
        double seconds = std::stod(s);
        return static_cast<int64_t>(seconds * 1000.0 + (seconds < 0 ? -0.5 : 0.5));
    } catch (...) {
        return -1;
    }
}

}  // namespace

const Stream* Report::ByType(const std::string& type) const {
    for (const Stream& s : streams)
        if (s.type == type)
            return &s;
    return nullptr;
}

std::vector<Packet> Report::PacketsOf(const std::string& type) const {
    std::vector<Packet> out;
    const Stream* s = ByType(type);
    if (!s)
        return out;
    for (const Packet& p : packets)
        if (p.stream == s->index)
            out.push_back(p);
    return out;
}

Report Probe(const std::string& path) {
    Report r;
    testsupport::ProgramResult run;
    // The compact writer prints one line per stream and one per packet, each starting with its
    // section name, which is what the loop below switches on.
    if (!testsupport::RunProgram(
            {"ffprobe", "-v", "error", "-show_entries",
             "stream=index,codec_type,codec_name,width,height,sample_rate:packet=stream_index,"
             "pts_time,dts_time,size,flags",
             "-of", "compact", path},
            &run) ||
        run.exitCode != 0) {
        // run.err may be empty when the program could not be started at all.
        r.error = "ffprobe failed: " + run.err;
        return r;
    }
    std::stringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
        auto fields = Fields(line);
        if (fields.empty())
            continue;
        if (fields[0].first == "stream") {
            Stream s;
            for (auto& [k, v] : fields) {
                if (k == "index")
                    s.index = ToInt(v);
                else if (k == "codec_type")
                    s.type = v;
                else if (k == "codec_name")
                    s.codec = v;
                else if (k == "width")
                    s.width = ToInt(v);
                else if (k == "height")
                    s.height = ToInt(v);
                else if (k == "sample_rate")
                    s.sampleRate = ToInt(v);
            }
            r.streams.push_back(s);
        } else if (fields[0].first == "packet") {
            Packet p;
            for (auto& [k, v] : fields) {
                // The dts_time branch fills the time only while ptsMs is still -1, so it takes
                // effect only when pts_time is "N/A" or absent and came earlier in the line.
                if (k == "stream_index")
                    p.stream = ToInt(v);
                else if (k == "pts_time" && v != "N/A")
                    p.ptsMs = ToMs(v);
                else if (k == "dts_time" && p.ptsMs < 0)  // H.264 in ASF: decode times only
                    p.ptsMs = ToMs(v);
                else if (k == "size")
                    p.size = ToInt(v);
                else if (k == "flags")
                    p.key = !v.empty() && v[0] == 'K';
            }
            r.packets.push_back(p);
        }
    }
    // ok means the output was parsed; anything ffprobe wrote to stderr is still kept in error, so
    // a caller that wants a clean run also checks that error is empty.
    r.ok = true;
    if (!run.err.empty())
        r.error = run.err;
    return r;
}

// -xerror makes ffmpeg stop at the first error, and any stderr text counts as a failure even when
// the exit code is 0; -ss placed before -i seeks the input and not the decoded output.
std::string DecodeErrors(const std::string& path, const std::string& seek) {
    testsupport::ProgramResult run;
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-xerror"};
    if (!seek.empty())
        argv.insert(argv.end(), {"-ss", seek});
    argv.insert(argv.end(), {"-i", path, "-f", "null", "-"});
    if (!testsupport::RunProgram(argv, &run))
        return "ffmpeg could not be started";
    if (run.exitCode != 0 || !run.err.empty())
        return "exit " + std::to_string(run.exitCode) + ": " + run.err;
    return "";
}

// An empty result means either that ffmpeg failed or that the stream has no packets; the caller
// compares the count to tell them apart.
std::vector<std::string> VideoPacketMd5(const std::string& path) {
    std::vector<std::string> out;
    testsupport::ProgramResult run;
    if (!testsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0",
                                  "-c", "copy", "-f", "framemd5", "-"},
                                 &run) ||
        run.exitCode != 0)
        return out;
    std::stringstream in(run.out);
    std::string line;
    while (std::getline(in, line)) {
        // framemd5 header lines start with '#', and the hash is the last comma-separated field,
        // after padding spaces.
        if (line.empty() || line[0] == '#')
            continue;
        size_t comma = line.rfind(',');
        if (comma == std::string::npos)
            continue;
        std::string md5 = line.substr(comma + 1);
        size_t start = md5.find_first_not_of(' ');
        out.push_back(start == std::string::npos ? "" : md5.substr(start));
    }
    return out;
}

std::vector<std::vector<uint8_t>> VideoLuma(const std::string& path, int width, int height,
                                            std::string* error) {
    std::vector<std::vector<uint8_t>> out;
    testsupport::ProgramResult run;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) {
        *error = "no picture size";
        return out;
    }
    // passthrough keeps each decoded picture once, without frames being duplicated or dropped to a
    // rate, and gray gives one byte per pixel.
    if (!testsupport::RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
             "passthrough", "-s", size, "-pix_fmt", "gray", "-f", "rawvideo", "-"},
            &run) ||
        run.exitCode != 0) {
        *error = "ffmpeg failed: " + run.err;
        return out;
    }
    // One picture is width x height bytes, e.g. 352 x 288 = 101,376; a partial picture left at the
    // end of the output is dropped.
    const size_t plane = size_t(width) * size_t(height);
    for (size_t at = 0; at + plane <= run.out.size(); at += plane)
        out.emplace_back(run.out.begin() + static_cast<std::ptrdiff_t>(at),
                         run.out.begin() + static_cast<std::ptrdiff_t>(at + plane));
    return out;
}

std::string DataBytes(const std::string& path, std::string* error) {
    testsupport::ProgramResult run;
    // -map 0:d:0 picks the first data stream, and the data muxer writes its packets back to back
    // with nothing between them.
    if (!testsupport::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:d:0",
                                  "-c", "copy", "-f", "data", "-"},
                                 &run) ||
        run.exitCode != 0) {
        *error = "ffmpeg failed: " + run.err;
        return {};
    }
    return run.out;
}

// Lowercase hex, high nibble first, 32 characters for the 16-byte digest; size is narrowed to int
// for av_md5_sum.
std::string Md5Hex(const void* data, size_t size) {
    uint8_t digest[16];
    av_md5_sum(digest, static_cast<const uint8_t*>(data), static_cast<int>(size));
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace asfprobe
