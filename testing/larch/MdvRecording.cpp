/*
 * Builds whole test recordings. WriteMdvRecording checks the plan and encodes a clip for each
 * channel in the mask. It adds one G.726 track when any channel records sound and gathers the
 * route's GPS fixes and G-sensor samples in time order. It then drives an MdvWriter one frame
 * period at a time. Alongside the file it fills an MdvRecording with what a reader should find:
 * the frames as written, the expected decoding of each information record, and the start, end and
 * size. MakeGpsData, MakeInfoPayload and VoiceFrame build payload bytes and also work on their
 * own.
 */
#include "MdvRecording.h"

#include <algorithm>
#include <cmath>

#include "ByteReader.h"

namespace mdvrec {

namespace {

// The first 16-bit word of an information payload; it tells whether the data after the offset is a
// GPS fix or a G-sensor sample.
constexpr uint16_t kFlagGps = 0x0001;
constexpr uint16_t kFlagGSensor = 0x0002;
// Passed to GSensorSample::Scaled for each axis and carried in the expected GSensorInfo, so the
// stored values and the expectation use one scale.
constexpr int kGSensorDivisor = 100;

// Error text is optional: a null pointer drops it.
void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// Degrees as the records store them: degree and minute bytes and the rest below the minute
// in 10^-7 seconds of arc. Returns the degrees that stored value stands for.
double StoreAngle(double value, uint8_t* degrees, uint8_t* minutes, int32_t* fraction) {
    // The sign is dropped here and kept by the hemisphere letters. Example: 12.3456 gives 12
    // degrees and 20.736 minutes, so 20 minutes. The remaining 0.736 minute is 44.16 s, stored as
    // 441600000.
    const double a = std::fabs(value);
    const int d = static_cast<int>(a);
    const double m = (a - d) * 60.0;
    const int mi = static_cast<int>(m);
    // Rounding can reach a whole 60 s (600000000), which does not fit below the minute, so the
    // fraction is capped just under it.
    const auto f =
        static_cast<int32_t>(std::min<long long>(std::llround((m - mi) * 60.0 * 1e7), 599999999));
    *degrees = static_cast<uint8_t>(d);
    *minutes = static_cast<uint8_t>(mi);
    *fraction = f;
    // 3.6e10 is 3600 s times 10^7 per degree; for 12.3456 this gives 12 + 20/60 + 441600000/3.6e10
    // = 12.3456. Returning the quantized value lets expectations match the stored bytes exactly.
    const double stored = d + mi / 60.0 + f / 3.6e10;
    return value < 0 ? -stored : stored;
}

// One information record due at offsetUs. Exactly one of fix and sample is set, and both point
// into the GpsRoute that WriteMdvRecording keeps alive through its writing loop.
struct PendingInfo {
    int64_t offsetUs = 0;
    const GpsFix* fix = nullptr;
    const GSensorSample* sample = nullptr;
};

}  // namespace

// A linear filter over all frames, so the result keeps file order; a channel or kind never written
// gives an empty vector.
std::vector<MdvFrameRecord> MdvRecording::FramesOf(uint32_t channel, FrameKind kind) const {
    std::vector<MdvFrameRecord> out;
    for (const MdvFrameRecord& f : frames)
        if (f.channel == channel && f.kind == kind)
            out.push_back(f);
    return out;
}

uint64_t FrameOffsetUs(int frame, int fps) {
    // Multiplies before dividing, so each offset is truncated once and errors do not pile up.
    // Frame 1 at 25 fps is 40000, frame 1 at 30 fps is 33333, and frame 3 at 30 fps is 100000.
    return static_cast<uint64_t>(frame) * 1000000u / static_cast<uint64_t>(fps);
}

std::vector<uint8_t> MakeGpsData(const GpsFix& fix, GpsInfo* expect) {
    // Layout: byte 0 is the status ('A' valid, 'V' not) and byte 1 is zero. Bytes 2-3 hold the
    // speed in hundredths of km/h, 4-7 the degree and minute bytes of latitude then longitude, and
    // 8-15 their sub-minute fractions. Bytes 16-17 hold the heading in hundredths of a degree and
    // 18-19 the hemisphere letters.
    std::vector<uint8_t> d(20, 0);
    GpsInfo e{};
    d[0] = fix.valid ? 'A' : 'V';
    d[1] = 0;
    // Clamped to 0..65535 hundredths, so any speed above 655.35 km/h stores the maximum.
    const auto speed =
        static_cast<uint16_t>(std::clamp(std::lround(fix.speedKmh * 100.0), 0L, 65535L));
    StoreLE16(&d[2], speed);
    int32_t latFraction = 0, lonFraction = 0;
    const double latitude = StoreAngle(fix.latitude, &d[4], &d[5], &latFraction);
    const double longitude = StoreAngle(fix.longitude, &d[6], &d[7], &lonFraction);
    StoreLE32(&d[8], static_cast<uint32_t>(latFraction));
    StoreLE32(&d[12], static_cast<uint32_t>(lonFraction));
    // A heading that rounds to 36000 hundredths (359.995 degrees or more) wraps to 0.
    const auto direction = static_cast<uint16_t>(std::lround(fix.headingDeg * 100.0) % 36000);
    StoreLE16(&d[16], direction);
    d[18] = fix.latitude < 0 ? 'S' : 'N';
    d[19] = fix.longitude < 0 ? 'W' : 'E';
    // The unit and the raw stored speed are expected even for an invalid fix; position and
    // direction are expected only for a valid one and stay zero otherwise.
    e.speedUnit = GPS_SPEED_UNIT_KMH;
    e.speed = speed;
    if (fix.valid) {
        e.valid = 1;
        e.latitude = latitude;
        e.longitude = longitude;
        // Whole degrees: 27050 hundredths gives 270.
        e.direction = static_cast<uint16_t>(direction / 100);
    }
    if (expect)
        *expect = e;
    return d;
}

std::vector<uint8_t> MakeInfoPayload(uint16_t flags, uint16_t dataOffset,
                                     const std::vector<uint8_t>& data) {
    // An offset below 4 still leaves room for the flag and offset words, so the data starts at 4
    // while the stored offset keeps the value passed in. Example: offset 8 with 20 data bytes
    // gives 28 bytes, with zeros at 4 to 7.
    std::vector<uint8_t> p(std::max<size_t>(dataOffset, 4) + data.size(), 0);
    StoreLE16(&p[0], flags);
    StoreLE16(&p[2], dataOffset);
    std::copy(data.begin(), data.end(), p.begin() + std::max<size_t>(dataOffset, 4));
    return p;
}

std::vector<uint8_t> VoiceFrame(const std::vector<uint8_t>& payload) {
    // Bytes 0 and 3 stay zero and byte 2 counts 16-bit words, so a 200-byte payload gives 100 and
    // a 204-byte frame.
    std::vector<uint8_t> frame(4 + payload.size(), 0);
    frame[1] = 0x01;
    frame[2] = static_cast<uint8_t>(payload.size() / 2);
    std::copy(payload.begin(), payload.end(), frame.begin() + 4);
    return frame;
}

std::string PlanFileName(const MdvRecordingPlan& plan, bool event) {
    const SYSTEMTIME& s = plan.start;
    return MdvRecordingName(s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, event,
                            plan.fps, plan.channelMask);
}

bool WriteMdvRecording(const std::string& path, const MdvRecordingPlan& plan, MdvRecording* out,
                       std::string* error) {
    // Rejects plans the loops below cannot serve: mask bits above 7, no frames, a zero rate
    // (FrameOffsetUs divides by it), a zero group size, or a data offset inside the 4-byte payload
    // header.
    if (plan.channelMask == 0 || plan.channelMask > 0xFF || plan.frames < 1 || plan.fps < 1 ||
        plan.gop < 1 || plan.recordDataOffset < 4) {
        SetError(error, "the plan has no channel, frame, rate or group of pictures");
        return false;
    }
    MdvRecording rec;
    rec.startSeconds = static_cast<uint64_t>(SystemTimeToUnixUtc(plan.start));
    // Frame times are absolute microseconds since 1970: the start second plus each frame's offset.
    const uint64_t base = rec.startSeconds * 1000000u;
    const uint64_t lengthUs = FrameOffsetUs(plan.frames, plan.fps);
    // Rounded up to whole seconds: 30 frames at 25 fps last 1200000 us, so the end is the start
    // plus 2.
    rec.endSeconds = rec.startSeconds + (lengthUs + 999999) / 1000000;

    for (int c = 0; c < 8; ++c) {
        if (!(plan.channelMask & (1u << c)))
            continue;
        ClipSpec spec;
        spec.width = plan.width;
        spec.height = plan.height;
        spec.fps = plan.fps;
        // At least what the channel plays from its first frame on, unless clipFrames is larger.
        // Example: 50 frames with firstFrame 20 need 30.
        spec.frameCount =
            std::max({1, plan.clipFrames, plan.frames - plan.firstFrame[static_cast<size_t>(c)]});
        spec.gop = plan.gop;
        spec.tag = c;
        spec.crf = 30;
        // A failed encoding ends the recording before the file is created.
        rec.clips[static_cast<size_t>(c)] = ClipEncoder::Get(spec, error);
        if (!rec.clips[static_cast<size_t>(c)])
            return false;
    }
    if (plan.audioMask) {
        AudioSpec spec;
        // What the recorders store under audio type 3: G.726 at 40 kbit/s, the first
        // codeword in the high bits of a byte.
        spec.codec = AudioCodec::G726;
        spec.g726Kbps = 40;
        spec.frameSamples = 320;
        // One extra 40 ms so the audio reaches past the last frame period; frames starting after
        // that period are never written by the loop below.
        spec.durationMs = static_cast<int>(lengthUs / 1000) + 40;
        rec.audio = AudioEncoder::Get(spec, error);
        if (!rec.audio)
            return false;
    }
    RouteSpec routeSpec = plan.route;
    routeSpec.start = plan.start;
    // Whole fix intervals, so that a recording shorter than one still has its first fix.
    const int interval = std::max(1, routeSpec.fixIntervalMs);
    // Example: 1200 ms with fixes every 1000 ms becomes 2000 ms.
    routeSpec.durationMs = (static_cast<int>(lengthUs / 1000) + interval - 1) / interval * interval;
    routeSpec.gsensorPerFix = plan.gsensorPerFix;
    const GpsRoute route(routeSpec);
    std::vector<PendingInfo> infos;
    if (plan.gps)
        for (const GpsFix& f : route.fixes())
            infos.push_back({f.offsetUs, &f, nullptr});
    if (plan.gsensor)
        for (const GSensorSample& g : route.gsensor())
            infos.push_back({g.offsetUs, nullptr, &g});
    // Stable, so at equal offsets the fixes, added first, stay ahead of the samples.
    std::stable_sort(infos.begin(), infos.end(), [](const PendingInfo& a, const PendingInfo& b) {
        return a.offsetUs < b.offsetUs;
    });

    MdvWriter writer;
    if (!writer.Open(path, rec.startSeconds, plan.writer)) {
        SetError(error, "cannot create " + path);
        return false;
    }
    bool ok = true;
    size_t nextInfo = 0, nextAudio = 0;
    // Stays UINT64_MAX if no channel writes a frame, for instance when every firstFrame lies past
    // the last frame.
    rec.firstVideoTime = UINT64_MAX;
    // Period i covers [t0, t1). Each channel's video frame goes first, then the information
    // records and audio frames that start before t1, so they follow the video of their period.
    // Every loop stops at the first failed write.
    for (int i = 0; i < plan.frames && ok; ++i) {
        const uint64_t t0 = FrameOffsetUs(i, plan.fps), t1 = FrameOffsetUs(i + 1, plan.fps);
        for (int c = 0; c < 8 && ok; ++c) {
            const int first = plan.firstFrame[static_cast<size_t>(c)];
            const auto& clip = rec.clips[static_cast<size_t>(c)];
            // A channel writes nothing before its first frame, after its clip runs out, and after
            // channelFrames frames. Its units are numbered from its own first frame, so that frame
            // is the clip's first unit.
            if (!clip || i < first || static_cast<size_t>(i - first) >= clip->units.size() ||
                (plan.channelFrames > 0 && i - first >= plan.channelFrames))
                continue;
            const AccessUnit& unit = clip->units[static_cast<size_t>(i - first)];
            ok = writer.WriteFrame(unit.key ? FrameKind::Key : FrameKind::Video,
                                   static_cast<uint32_t>(c), base + t0, unit.data.data(),
                                   unit.data.size());
            rec.firstVideoTime = std::min(rec.firstVideoTime, base + t0);
        }
        for (;
             ok && nextInfo < infos.size() && static_cast<uint64_t>(infos[nextInfo].offsetUs) < t1;
             ++nextInfo) {
            const PendingInfo& p = infos[nextInfo];
            WrittenInfo w;
            w.time = base + static_cast<uint64_t>(p.offsetUs);
            std::vector<uint8_t> payload;
            if (p.fix) {
                w.isGps = true;
                payload =
                    MakeInfoPayload(kFlagGps, plan.recordDataOffset, MakeGpsData(*p.fix, &w.gps));
            } else {
                // Three little-endian 16-bit axes in the order x, y, z.
                std::vector<uint8_t> data(6);
                const int16_t x = GSensorSample::Scaled(p.sample->x, kGSensorDivisor);
                const int16_t y = GSensorSample::Scaled(p.sample->y, kGSensorDivisor);
                const int16_t z = GSensorSample::Scaled(p.sample->z, kGSensorDivisor);
                StoreLE16(&data[0], static_cast<uint16_t>(x));
                StoreLE16(&data[2], static_cast<uint16_t>(y));
                StoreLE16(&data[4], static_cast<uint16_t>(z));
                w.gsensor.x = x;
                w.gsensor.y = y;
                // The expected z has the opposite sign of the stored one.
                w.gsensor.z = static_cast<int16_t>(-z);
                w.gsensor.divisor = kGSensorDivisor;
                payload = MakeInfoPayload(kFlagGSensor, plan.recordDataOffset, data);
            }
            // The index this information frame is about to get in Frames(), read before the write
            // adds it.
            w.frame = writer.Frames().size();
            // Information frames always go on channel 0.
            ok = writer.WriteFrame(FrameKind::Info, 0, w.time, payload.data(), payload.size());
            rec.infos.push_back(w);
        }
        for (; ok && rec.audio && nextAudio < rec.audio->frames.size() &&
               static_cast<uint64_t>(rec.audio->frames[nextAudio].ptsUs) < t1;
             ++nextAudio) {
            const AudioFrame& a = rec.audio->frames[nextAudio];
            const std::vector<uint8_t> voice = VoiceFrame(a.data);
            // The same voice frame, with the same time, is written once for each channel in
            // audioMask.
            for (uint32_t c = 0; c < 8 && ok; ++c)
                if (plan.audioMask & (1u << c))
                    ok = writer.WriteFrame(FrameKind::Audio, c,
                                           base + static_cast<uint64_t>(a.ptsUs), voice.data(),
                                           voice.size());
        }
    }
    // Close writes the index and end time, while Abandon leaves the head as Open wrote it. Neither
    // runs after a failed write; the writer's destructor then closes the file.
    ok = ok && (plan.close ? writer.Close(rec.endSeconds) : writer.Abandon());
    if (!ok) {
        SetError(error, "cannot write " + path);
        return false;
    }
    // Taken from the writer, so frames and size cover everything that reached the file,
    // information and audio frames included.
    rec.frames = writer.Frames();
    rec.size = writer.Size();
    if (out)
        *out = std::move(rec);
    return true;
}

}  // namespace mdvrec
