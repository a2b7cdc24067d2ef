/*
 * Turns a MapleRecordingPlan into one channel's recording inside a MapleFileWriter and records,
 * beside it, what a reader should return. BuildMapleRecording checks the plan, encodes a video
 * clip and derives the GPS route and voice frames. For each frame it then writes a video chunk
 * whose record comes from the route at that moment, followed by the voice frames that fall before
 * the next frame. The expectations, chunk list and field sites gathered on the way go into a
 * MapleRecording, and an unclosed plan also cuts the last chunk in half.
 */
#include "MapleRecordingMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AudioEncoder.h"

namespace maplerec {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// A voice frame: 0x00 0x01, the payload length in 16-bit words, a spare byte, the payload
// (padded to an even length).
std::vector<uint8_t> VoiceFrame(std::vector<uint8_t> payload) {
    if (payload.size() % 2)
        payload.push_back(0);
    std::vector<uint8_t> frame = {0x00, 0x01, static_cast<uint8_t>(payload.size() / 2), 0x00};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Fills `out` with voice frames and `times` with each frame's presentation time in microseconds,
// which later places it between video chunks; "none" succeeds with both left empty. Both codings
// use 8 kHz mono, and G.726 at 40 kbit/s in 160-sample frames gives 160 × 5 bits = 100 bytes, 104
// once framed.
bool MakeAudio(const std::string& coding, int durationMs, std::vector<std::vector<uint8_t>>* out,
               std::vector<int64_t>* times, std::string* error) {
    if (coding == "none")
        return true;
    AudioSpec spec;
    spec.sampleRate = 8000;
    spec.channels = 1;
    spec.durationMs = durationMs;
    if (coding == "g726") {
        spec.codec = AudioCodec::G726Le;
        spec.g726Kbps = 40;
        spec.frameSamples = 160;
    } else if (coding == "adpcm") {
        spec.codec = AudioCodec::ImaAdpcmWav;
    } else {
        SetError(error, "the maple formats have no audio coding \"" + coding + "\"");
        return false;
    }
    auto clip = AudioEncoder::Get(spec, error);
    if (!clip)
        return false;
    for (const AudioFrame& f : clip->frames) {
        std::vector<uint8_t> payload = f.data;
        if (spec.codec == AudioCodec::ImaAdpcmWav) {
            // The voice decoder's ADPCM takes the first sample of a byte from its high
            // nibble; a WAV block has it in the low one.
            for (size_t i = 4; i < payload.size(); ++i)
                payload[i] = static_cast<uint8_t>((payload[i] << 4) | (payload[i] >> 4));
        }
        // 510 bytes are 255 words, the most the voice frame's one-byte length holds.
        if (payload.size() > 510) {
            SetError(error, "audio frame too long for a voice frame");
            return false;
        }
        out->push_back(VoiceFrame(std::move(payload)));
        times->push_back(f.ptsUs);
    }
    return true;
}

// Rebuilds degrees from the split parts: 52°, 31' and 123456 at six digits give 52 + 31.123456 /
// 60 ≈ 52.5187243.
double Coordinate(uint8_t whole, uint8_t minutes, uint32_t fraction, int digits, bool negative) {
    const double value = whole + (minutes + fraction / std::pow(10.0, digits)) / 60.0;
    return negative ? -value : value;
}

int8_t SensorByte(double g) {
    // Clamping to -128..127 makes large readings saturate instead of wrapping in the int8_t cast.
    return static_cast<int8_t>(std::clamp<int>(GSensorSample::Scaled(g, 64), -128, 127));
}

// Picks the fix at offsetUs divided by the fix interval, clamped to the last fix: with 1000 ms
// fixes, 2.4 s gives fix 2. The interval is at least 1 ms, so a zero setting cannot divide by
// zero. Without GPS or fixes, the record only says there is no fix and *fix is left as it was.
RecordValues ValuesAt(const MapleRecordingPlan& plan, const GpsRoute& route, int64_t offsetUs,
                      GpsFix* fix) {
    RecordValues v;
    v.fractionDigits = static_cast<uint8_t>(plan.fractionDigits);
    if (!plan.gps || route.fixes().empty()) {
        v.fix = false;
        return v;
    }
    const int64_t interval = std::max(1, route.spec().fixIntervalMs) * int64_t{1000};
    const size_t index =
        std::min(static_cast<size_t>(offsetUs / interval), route.fixes().size() - 1);
    *fix = route.fixes()[index];
    v.fix = fix->valid;
    SplitCoordinate(fix->latitude, plan.fractionDigits, &v.latDegrees, &v.latMinutes,
                    &v.latFraction);
    SplitCoordinate(fix->longitude, plan.fractionDigits, &v.lonDegrees, &v.lonMinutes,
                    &v.lonFraction);
    v.south = fix->latitude < 0;
    v.west = fix->longitude < 0;
    v.speedUnit = 1;
    // Speed is stored in hundredths of km/h and clamped to 16 bits: 45.678 km/h becomes 4568.
    v.speed = static_cast<uint16_t>(std::clamp(std::lround(fix->speedKmh * 100), 0L, 65535L));
    v.direction = static_cast<uint16_t>(std::lround(fix->headingDeg * 100));
    if (plan.gsensor) {
        const GSensorSample* sample = nullptr;
        // Takes the last G-sensor sample at or before this moment; before the first sample, the
        // record carries no G-sensor data.
        for (const GSensorSample& g : route.gsensor()) {
            if (g.offsetUs <= offsetUs)
                sample = &g;
        }
        if (sample) {
            v.gsensor = true;
            v.gx = SensorByte(sample->x);
            v.gy = SensorByte(sample->y);
            v.gz = SensorByte(sample->z);
        }
    }
    return v;
}

// Fills a WrittenVideo from the values as encoded, not from the route, so a reader is measured
// against what the record can carry. The direction drops to whole degrees (27045 becomes 270), and
// the coordinates carry SplitCoordinate's rounding. Without a fix, the GPS part stays zeroed.
void Expect(const RecordValues& v, int digits, WrittenVideo* w) {
    w->hasBlock = true;
    w->gps = GpsInfo{};
    if (v.fix) {
        w->gps.valid = 1;
        w->gps.speedUnit = v.speedUnit;
        w->gps.speed = v.speed;
        w->gps.direction = static_cast<uint16_t>(v.direction / 100);
        w->gps.latitude = Coordinate(v.latDegrees, v.latMinutes, v.latFraction, digits, v.south);
        w->gps.longitude = Coordinate(v.lonDegrees, v.lonMinutes, v.lonFraction, digits, v.west);
    }
    w->hasGSensor = v.gsensor;
    w->gsensor = GSensorInfo{};
    w->gsensor.x = v.gx;
    w->gsensor.y = v.gy;
    w->gsensor.z = v.gz;
}

// Returns an empty string for a usable plan, otherwise the reason. A record size of 0 is allowed
// and means video chunks without a record.
std::string CheckPlan(const MapleRecordingPlan& plan) {
    if (plan.channel < 0 || plan.channel > 15)
        return "channel must be 0 to 15";
    if (plan.fps < 1 || plan.fps > 60 || plan.frames < 1 || plan.gop < 1)
        return "frame rate, frames and key-frame distance must be positive";
    if (plan.recordSize != 0 && (plan.recordSize < kRecordSize || plan.recordSize > 0xFFFF))
        return "a record holds 44 to 65535 bytes";
    if (plan.fractionDigits < 4 || plan.fractionDigits > 6)
        return "fraction digits must be 4, 5 or 6";
    RouteSpec route;
    if (!RouteSpec::Preset(plan.route, &route))
        return "unknown route \"" + plan.route + "\"";
    const std::vector<std::string> codings = AudioCodings();
    if (std::find(codings.begin(), codings.end(), plan.audio) == codings.end())
        return "the maple formats have no audio coding \"" + plan.audio + "\"";
    return {};
}

}  // namespace

std::vector<std::string> AudioCodings() {
    return {"none", "g726", "adpcm"};
}

MapleRecordingPlan PlanForModel(Model model) {
    MapleRecordingPlan plan;
    plan.header.model = model;
    if (model == Model::Camera) {
        plan.header.text1 = "CAM-0058";
        plan.recordSize = 64;
        plan.fractionDigits = 5;
    }
    return plan;
}

uint64_t MicrosOf(const SYSTEMTIME& time) {
    return static_cast<uint64_t>(SystemTimeToUnixUtc(time)) * 1000000;
}

bool BuildMapleRecording(const MapleRecordingPlan& plan, MapleFileWriter* writer,
                         MapleRecording* out, std::string* error) {
    const std::string why = CheckPlan(plan);
    if (!why.empty()) {
        SetError(error, why);
        return false;
    }
    ClipSpec spec;
    spec.codec = plan.codec;
    spec.width = plan.width;
    spec.height = plan.height;
    spec.fps = plan.fps;
    // The clip holds at least plan.frames units, so units[i] below stays in range; a larger
    // clipFrames cuts the video from a longer clip.
    spec.frameCount = std::max(plan.clipFrames, plan.frames);
    spec.gop = plan.gop;
    spec.tag = plan.channel & 15;
    spec.crf = 30;
    *out = MapleRecording{};
    out->clip = ClipEncoder::Get(spec, error);
    if (!out->clip)
        return false;

    // 50 frames at 25 fps give 2000 ms.
    const int durationMs = static_cast<int>(int64_t{plan.frames} * 1000 / plan.fps);
    RouteSpec routeSpec;
    // The result is not checked here because CheckPlan has already rejected unknown routes.
    RouteSpec::Preset(plan.route, &routeSpec);
    routeSpec.start = plan.header.start;
    routeSpec.durationMs = durationMs + 2000;
    const GpsRoute route(routeSpec);

    std::vector<std::vector<uint8_t>> audio;
    std::vector<int64_t> audioTimes;
    if (!MakeAudio(plan.audio, durationMs, &audio, &audioTimes, error))
        return false;

    const uint64_t base = MicrosOf(plan.header.start);
    size_t nextAudio = 0;
    for (int i = 0; i < plan.frames; ++i) {
        // Integer microseconds: at 30 fps, frame 1 is at 33333 µs.
        const int64_t offsetUs = int64_t{i} * 1000000 / plan.fps;
        const AccessUnit& unit = out->clip->units[static_cast<size_t>(i)];
        WrittenVideo w;
        w.frameNumber = i;
        w.key = unit.key;
        w.time = base + static_cast<uint64_t>(offsetUs);
        std::vector<uint8_t> record;
        if (plan.recordSize != 0) {
            const RecordValues v = ValuesAt(plan, route, offsetUs, &w.fix);
            record = EncodeRecord(v, plan.recordSize);
            Expect(v, plan.fractionDigits, &w);
        }
        writer->WriteVideo(plan.channel, unit.key, w.time, record, unit.data);
        // The index of the chunk WriteVideo just appended.
        w.chunk = writer->chunks().size() - 1;
        out->video.push_back(w);
        const int64_t nextUs = int64_t{i + 1} * 1000000 / plan.fps;
        // Voice frames timed before the next frame follow this frame's chunk. At 25 fps, frame 0
        // takes those before 40000 µs, which for 20 ms G.726 frames are the first two.
        for (; nextAudio < audio.size() && audioTimes[nextAudio] < nextUs; ++nextAudio) {
            writer->WriteAudio(plan.channel, 0, audio[nextAudio]);
            out->audio.push_back(audio[nextAudio]);
        }
    }
    writer->Finish(plan.closed);
    if (!plan.closed) {
        // Power went while the last chunk was written: half of it is on the card.
        const ChunkInfo& last = writer->chunks().back();
        // Keeps the chunk's start plus half its length. A video chunk at 70000 with a 24-byte
        // header, a 44-byte record and a 1000-byte frame (1068 bytes) leaves the file ending at
        // 70534. The chunk list still names the cut chunk; only its expectation is dropped.
        writer->bytes().resize(static_cast<size_t>(last.offset + (last.End() - last.offset) / 2));
        if (last.kind == ChunkKind::Audio)
            out->audio.pop_back();
        else
            out->video.pop_back();
    }
    out->chunks = writer->chunks();
    out->cutSites = writer->CutSites();
    out->lengthFields = writer->LengthFields();
    for (const WrittenVideo& w : out->video) {
        if (w.key)
            out->keyTimes.push_back(w.time);
    }
    // An unclosed one-frame recording without audio loses its only frame here and fails.
    if (out->keyTimes.empty() || out->video.empty()) {
        SetError(error, "the recording holds no key frame");
        return false;
    }
    // firstTime is the first key frame's time, not the first chunk's.
    out->firstTime = out->keyTimes.front();
    out->lastTime = out->video.back().time;
    return true;
}

bool WriteMapleRecording(const std::string& path, const MapleRecordingPlan& plan,
                         MapleRecording* out, std::string* error) {
    MapleFileWriter writer(plan.header);
    MapleRecording local;
    // Without a caller's MapleRecording, the expectations go into a local that is then discarded.
    if (!BuildMapleRecording(plan, &writer, out ? out : &local, error))
        return false;
    if (!writer.Save(path)) {
        SetError(error, "cannot write " + path);
        return false;
    }
    return true;
}

std::string MapleFileName(Model model, int channel, const SYSTEMTIME& start, int sequence,
                          bool event) {
    char name[64];
    // Channel 0 at 14:08:30, sequence 1 and no event give "RDR-01-140830-000001-000a00.h264".
    // Channels 8 to 15 all map to digit 9 through the clamp, and the sequence keeps only its last
    // six digits.
    std::snprintf(name, sizeof name, "%s-0%d-%02u%02u%02u-%06d-000a%c0.h264",
                  model == Model::Camera ? "CAM" : "RDR", std::clamp(channel + 1, 1, 9),
                  start.wHour % 100u, start.wMinute % 100u, start.wSecond % 100u,
                  sequence % 1000000, event ? '1' : '0');
    return name;
}

}  // namespace maplerec
