/*
 * Builds one whole recording in memory inside a GrecWriter and describes what was written.
 * BuildGrecRecording checks the plan, gets a video clip and an optional audio track, and fills in
 * the header from the plan. It then replaces the caller's writer and interleaves chunks one frame
 * period at a time: the video chunk, any GPS fixes and G-sensor samples now due, then the audio
 * frames that start before the next picture. The chunk list, the info records and the timing it
 * collects go into a GrecRecording for comparison with a reader's output. WriteGrecRecording runs
 * the same build and then saves the writer's bytes to a file.
 */
#include "GrecRecording.h"

#include <algorithm>

namespace grecrec {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

}  // namespace

bool BuildGrecRecording(const GrecRecordingPlan& plan, GrecWriter* writer, GrecRecording* out,
                        std::string* error) {
    // A zero frame rate would divide by zero in the duration and period below, so both checks come
    // before anything is made.
    if (plan.fps < 1 || plan.frames < 1) {
        SetError(error, "a recording needs a frame rate and at least one frame");
        return false;
    }
    ClipSpec spec;
    spec.codec = plan.codec;
    spec.fps = plan.fps;
    spec.width = plan.width;
    spec.height = plan.height;
    // The clip has at least plan.frames units, so clip->units[i] stays in range for every frame
    // written; a larger clipFrames only lengthens the clip.
    spec.frameCount = std::max(plan.frames, plan.clipFrames);
    spec.gop = plan.gop;
    spec.tag = plan.tag;
    std::string clipError;
    auto clip = ClipEncoder::Get(spec, &clipError);
    if (!clip) {
        SetError(error, "video: " + clipError);
        return false;
    }
    GrecRecording rec;
    rec.clip = clip;
    // The product is widened to 64 bits before dividing; for example 50 frames at 25 fps gives
    // 2000 ms.
    const int durationMs = static_cast<int>(static_cast<int64_t>(plan.frames) * 1000 / plan.fps);
    // With audio code 0 no track is made, and rec.audio keeps its defaults (1 channel, 8000 Hz, 16
    // bits), which still go into the header.
    if (plan.audioCode != 0 &&
        !MakeGrecAudio(plan.audioCode, durationMs, &rec.audio, error, plan.toneHz))
        return false;

    GrecHeaderSpec header = plan.header;
    // Only HEVC gets a nonzero video coding (kVideoHevc); every other codec writes 0.
    header.videoCoding = plan.codec == VideoCodec::HEVC ? kVideoHevc : 0;
    header.audioCode = plan.audioCode;
    header.gpsForm = HeaderFormValue(plan.gpsForm);
    header.audioChannels = rec.audio.channels;
    header.audioRate = rec.audio.rate;
    header.audioBits = rec.audio.bits;
    rec.headerGpsForm = header.gpsForm;
    *writer = GrecWriter(header);

    RouteSpec routeSpec = plan.route;
    routeSpec.start = plan.header.start;
    routeSpec.durationMs = durationMs;
    const GpsRoute route(routeSpec);

    const uint64_t base = MicrosFromSystemTime(plan.header.start);
    // The period is whole microseconds and truncates: 25 fps gives 40000, while 30 fps gives
    // 33333.
    const uint64_t period = 1000000u / static_cast<uint64_t>(plan.fps);
    size_t nextFix = 0;
    size_t nextSample = 0;
    size_t nextAudio = 0;
    // Each call uses up the next fix, so callers must check nextFix first. The chunk index is read
    // right after the append, so it is the record's own position in chunks().
    auto writeFix = [&](uint64_t time) {
        WrittenInfo info;
        info.isGps = true;
        const GpsFix& fix = route.fixes()[nextFix++];
        writer->WriteInfo(time, MakeGpsRecord(plan.gpsForm, fix, &info.gps, plan.flagsBits),
                          plan.infoAltTag);
        info.chunk = writer->chunks().size() - 1;
        rec.infos.push_back(info);
    };
    auto writeAudio = [&]() {
        const AudioFrame& f = rec.audio.frames[nextAudio++];
        writer->WriteAudio(base + static_cast<uint64_t>(f.ptsUs), f.data, plan.audioWbTag);
    };
    // G-sensor records are written only in the forms that use kind records; form None is written
    // as kind records too.
    const bool kindForm = plan.gpsForm == GpsForm::Kind || plan.gpsForm == GpsForm::KindAlt ||
                          plan.gpsForm == GpsForm::None;

    if (plan.leadingAudio) {
        if (nextAudio < rec.audio.frames.size())
            writeAudio();
        if (plan.gps && nextFix < route.fixes().size())
            writeFix(base);
    }
    for (int i = 0; i < plan.frames; ++i) {
        const AccessUnit& unit = clip->units[static_cast<size_t>(i)];
        const uint64_t t = base + static_cast<uint64_t>(i) * period;
        const int64_t offsetUs = static_cast<int64_t>(i) * static_cast<int64_t>(period);
        writer->WriteVideo(unit.key, t, unit.data, plan.videoChannelByte);
        if (i == 0)
            rec.firstVideoTime = t;
        rec.lastVideoTime = t;
        if (unit.key)
            rec.keyTimes.push_back(t);
        // Fixes whose offset is at or before this frame go right behind its video chunk and take
        // the frame's time, not their own. At 25 fps, a fix at 1000000 us follows frame 25, whose
        // offset is exactly 1000000.
        while (plan.gps && nextFix < route.fixes().size() &&
               route.fixes()[nextFix].offsetUs <= offsetUs)
            writeFix(t);
        while (plan.gsensor && kindForm && nextSample < route.gsensor().size() &&
               route.gsensor()[nextSample].offsetUs <= offsetUs) {
            WrittenInfo info;
            writer->WriteInfo(t, MakeGSensorRecord(route.gsensor()[nextSample++], &info.gsensor),
                              plan.infoAltTag);
            info.chunk = writer->chunks().size() - 1;
            rec.infos.push_back(info);
        }
        // Audio frames that start before the next picture follow this one. For frame 0 at 25 fps,
        // that means every frame with ptsUs below 40000.
        while (nextAudio < rec.audio.frames.size() &&
               rec.audio.frames[nextAudio].ptsUs < offsetUs + static_cast<int64_t>(period))
            writeAudio();
    }
    // Audio past the last picture stays unwritten, as when a recorder stops.
    rec.audio.frames.resize(nextAudio);
    // Keeps decodesTo paired one-to-one with the frames that were actually written.
    if (rec.audio.decodesTo.size() > nextAudio)
        rec.audio.decodesTo.resize(nextAudio);
    // The index is appended last, so it covers every chunk written above.
    if (plan.index)
        writer->WriteIndex(plan.indexMagic);
    // Taken after the index, so indexOffset is the index position, or 0 when no index was written.
    rec.chunks = writer->chunks();
    rec.dataStart = writer->dataStart();
    rec.indexOffset = writer->indexOffset();
    if (out)
        *out = std::move(rec);
    return true;
}

bool WriteGrecRecording(const std::string& path, const GrecRecordingPlan& plan, GrecRecording* out,
                        std::string* error) {
    // The default header is only a placeholder, because BuildGrecRecording replaces the whole
    // writer.
    GrecWriter writer{GrecHeaderSpec{}};
    if (!BuildGrecRecording(plan, &writer, out, error))
        return false;
    // By this point `out` is already filled, even if the save fails.
    if (!writer.Save(path)) {
        SetError(error, "cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace grecrec
