#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What ffprobe and ffmpeg say about an ASF file: its streams, every packet, the decode check
// and the MD5 of each packet of one stream.
namespace asfprobe {

struct Stream {
    int index = -1;
    std::string type;  // "video", "audio", "data"
    std::string codec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
};

struct Packet {
    int stream = -1;
    int64_t ptsMs = -1;  // presentation time, else decode time; -1 when neither is known
    int size = 0;
    bool key = false;
};

struct Report {
    bool ok = false;
    std::string error;
    std::vector<Stream> streams;
    std::vector<Packet> packets;

    const Stream* ByType(const std::string& type) const;
    std::vector<Packet> PacketsOf(const std::string& type) const;
};

Report Probe(const std::string& path);
// `ffmpeg -xerror [-ss seek] -i path -f null -`: empty when it decodes cleanly, else its
// complaint. A seek goes through the demuxer (and so the file's index).
std::string DecodeErrors(const std::string& path, const std::string& seek = "");
// MD5 (hex) of every packet of the first video stream, copied out unchanged.
std::vector<std::string> VideoPacketMd5(const std::string& path);
std::string Md5Hex(const void* data, size_t size);
// The pictures of the first video stream as ffmpeg decodes them, in play order: each the luma
// plane of a width x height picture, row after row (ffmpeg scales a picture of another size).
// Empty, with `error` set, when ffmpeg fails.
std::vector<std::vector<uint8_t>> VideoLuma(const std::string& path, int width, int height,
                                            std::string* error);
// The packets of the first data stream, one after another, as ffmpeg copies them out.
std::string DataBytes(const std::string& path, std::string* error);

}  // namespace asfprobe
