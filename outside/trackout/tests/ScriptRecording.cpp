/*
 * Builds .kvs recordings for the script plug-in and writes them in the layout its open reads back.
 * ScriptRecording collects frames timed from firstFrameTime. Write lays out the header and then
 * each frame through Put, in host byte order. The block helpers make information-block payloads: a
 * 16-bit flag word, a 16-bit zero, then the raw structs.
 */
#include "ScriptRecording.h"

#include <cstdio>
#include <cstring>

namespace scriptrec {

namespace {

// Appends the value's raw bytes in host order, matching the memcpy reads of the plug-in.
template <class T>
void Put(std::vector<uint8_t>* out, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out->insert(out->end(), p, p + sizeof value);
}

// `parts` and `sizes` are parallel lists, so `sizes` needs an entry for each part.
std::vector<uint8_t> Block(uint16_t flags, const std::vector<const void*>& parts,
                           const std::vector<size_t>& sizes) {
    std::vector<uint8_t> out;
    Put(&out, flags);
    Put(&out, static_cast<uint16_t>(0));
    for (size_t i = 0; i < parts.size(); ++i) {
        const auto* p = static_cast<const uint8_t*>(parts[i]);
        out.insert(out.end(), p, p + sizes[i]);
    }
    return out;
}

}  // namespace

void ScriptRecording::AddVideo(int offsetMs, bool key) {
    ScriptFrame f;
    // The millisecond offset becomes ×1000 units past the first frame: 500 ms with the default
    // start gives 1000000 + 500000 = 1500000.
    f.time = firstFrameTime + static_cast<uint64_t>(offsetMs) * 1000;
    f.type = key ? AVFRAME_VIDEO_KEY : AVFRAME_VIDEO;
    f.data = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x65 : 0x41)};
    frames.push_back(f);
}

void ScriptRecording::AddBlock(int offsetMs, const std::vector<uint8_t>& block, uint32_t flags) {
    ScriptFrame f;
    f.time = firstFrameTime + static_cast<uint64_t>(offsetMs) * 1000;
    f.type = AVFRAME_INFO;
    f.flags = flags;
    f.data = block;
    frames.push_back(f);
}

bool Write(const std::string& path, const ScriptRecording& r) {
    std::vector<uint8_t> out;
    out.insert(out.end(), {'K', 'V', 'S', 'C', 'R', 'I', 'P', 'T'});
    Put(&out, static_cast<uint32_t>(1));
    Put(&out, r.start);
    Put(&out, r.durationMs);
    Put(&out, r.firstFrameTime);
    Put(&out, r.openResult);
    Put(&out, static_cast<uint32_t>(r.frames.size()));
    for (const ScriptFrame& f : r.frames) {
        Put(&out, f.time);
        Put(&out, f.type);
        Put(&out, f.flags);
        Put(&out, static_cast<uint32_t>(f.data.size()));
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose is checked as well, since buffered bytes can fail to be written at close; either
    // failure returns false.
    return std::fclose(file) == 0 && written;
}

std::vector<uint8_t> GpsBlock(const GpsInfo& gps) {
    return Block(FRAMEINFO_GPS, {&gps}, {sizeof gps});
}

std::vector<uint8_t> GSensorBlock(const GSensorInfo& g) {
    return Block(FRAMEINFO_GSENSOR, {&g}, {sizeof g});
}

std::vector<uint8_t> GpsGSensorBlock(const GpsInfo& gps, const GSensorInfo& g) {
    // The GPS struct comes first, then the sensor sample, with both flags set in the one flag
    // word.
    return Block(FRAMEINFO_GPS | FRAMEINFO_GSENSOR, {&gps, &g}, {sizeof gps, sizeof g});
}

GpsInfo Fix(double longitude, double latitude, uint16_t speed, uint16_t direction, int32_t unit) {
    GpsInfo gps{};
    gps.valid = 1;
    gps.speedUnit = unit;
    gps.direction = direction;
    gps.speed = speed;
    gps.longitude = longitude;
    gps.latitude = latitude;
    return gps;
}

GSensorInfo Sample(int16_t x, int16_t y, int16_t z, int16_t divisor) {
    GSensorInfo g{};
    g.x = x;
    g.y = y;
    g.z = z;
    g.divisor = divisor;
    return g;
}

}  // namespace scriptrec
