#include "Mp4TrackTiming.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "Mp4MovieHeader.h"
#include "ReadOnlyFile.h"

namespace {

constexpr int32_t kNormalRate = 0x00010000;

// The content of a box, read whole when it is at most `maxBytes` long.
bool ReadBody(const ReadOnlyFile& file, const Mp4Box& box, size_t maxBytes,
              std::vector<uint8_t>* out) {
    const int64_t size = box.end - box.body;
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
        return false;
    out->resize(static_cast<size_t>(size));
    return size == 0 || file.ReadExactAt(box.body, out->data(), out->size());
}

// The 32-bit field that follows the creation and modification times of a "mvhd", "mdhd"
// (the time scale) or "tkhd" (the track id); version 1 boxes have 64-bit times.
uint32_t WordAfterTimes(const ReadOnlyFile& file, const Mp4Box& box) {
    std::vector<uint8_t> body;
    if (!ReadBody(file, box, 4096, &body) || body.size() < 4)
        return 0;
    const size_t at = body[0] == 1 ? 20 : 12;
    return body.size() >= at + 4 ? LoadBE32(body.data() + at) : 0;
}

void ReadCompositionOffsets(const ReadOnlyFile& file, const Mp4Box& ctts, size_t maxSamples,
                            Mp4TrackTiming* timing) {
    std::vector<uint8_t> body;
    // Eight bytes an entry; anything longer than the samples can use is damage.
    if (!ReadBody(file, ctts, 8 + 8 * maxSamples, &body) || body.size() < 8) {
        timing->compositionUsable = false;
        return;
    }
    const uint32_t count = LoadBE32(body.data() + 4);
    if (count > (body.size() - 8) / 8) {
        timing->compositionUsable = false;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = body.data() + 8 + 8 * static_cast<size_t>(i);
        const uint32_t samples = LoadBE32(entry);
        // Version 0 is unsigned on paper, but writers store negative offsets there too.
        const auto offset = static_cast<int32_t>(LoadBE32(entry + 4));
        if (samples > maxSamples - timing->compositionOffsets.size()) {
            timing->compositionUsable = false;
            timing->compositionOffsets.clear();
            return;
        }
        timing->compositionOffsets.insert(timing->compositionOffsets.end(), samples, offset);
    }
}

void ReadEditList(const ReadOnlyFile& file, const Mp4Box& elst, uint32_t movieScale,
                  Mp4TrackTiming* timing) {
    std::vector<uint8_t> body;
    timing->hasEditList = true;
    timing->editListSupported = false;
    if (!ReadBody(file, elst, 8 + 20 * 64, &body) || body.size() < 8 || movieScale == 0)
        return;
    const bool wide = body[0] == 1;
    const size_t entrySize = wide ? 20 : 12;
    const uint32_t count = LoadBE32(body.data() + 4);
    if (count == 0 || count > (body.size() - 8) / entrySize)
        return;
    struct Edit {
        uint64_t duration;
        int64_t mediaTime;
        int32_t rate;
    };
    std::vector<Edit> edits;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = body.data() + 8 + entrySize * i;
        Edit edit{};
        if (wide) {
            edit.duration = (static_cast<uint64_t>(LoadBE32(e)) << 32) | LoadBE32(e + 4);
            edit.mediaTime = static_cast<int64_t>((static_cast<uint64_t>(LoadBE32(e + 8)) << 32) |
                                                  LoadBE32(e + 12));
            edit.rate = static_cast<int32_t>(LoadBE32(e + 16));
        } else {
            edit.duration = LoadBE32(e);
            edit.mediaTime = static_cast<int32_t>(LoadBE32(e + 4));
            edit.rate = static_cast<int32_t>(LoadBE32(e + 8));
        }
        edits.push_back(edit);
    }
    // Movie units to track units, without overflow for any real duration.
    const uint32_t trackScale = timing->trackTimeScale ? timing->trackTimeScale : movieScale;
    auto toTrack = [&](uint64_t movieUnits) {
        return static_cast<int64_t>(std::min<__int128>(
            static_cast<__int128>(movieUnits) * trackScale / movieScale, INT64_MAX / 4));
    };
    size_t at = 0;
    if (edits[at].mediaTime == -1) {
        timing->emptyUnits = toTrack(edits[at].duration);
        ++at;
    }
    if (at + 1 != edits.size() || edits[at].mediaTime < 0 || edits[at].rate != kNormalRate)
        return;  // several pieces, a pause or another speed: not played as an edit list
    timing->mediaTime = edits[at].mediaTime;
    timing->mediaDuration = edits[at].duration ? toTrack(edits[at].duration) : -1;
    timing->editListSupported = true;
}

}  // namespace

std::vector<Mp4TrackTiming> ReadMp4TrackTimings(const ReadOnlyFile& file, size_t maxSamples) {
    std::vector<Mp4TrackTiming> tracks;
    Mp4Box moov;
    if (!FindMp4Box(file, 0, file.Size(), "moov", &moov))
        return tracks;
    Mp4Box mvhd;
    const uint32_t movieScale =
        FindMp4Box(file, moov.body, moov.end, "mvhd", &mvhd) ? WordAfterTimes(file, mvhd) : 0;
    ForEachMp4Box(file, moov.body, moov.end, [&](const Mp4Box& trak) {
        if (std::memcmp(trak.type, "trak", 4) != 0)
            return true;
        Mp4TrackTiming timing;
        Mp4Box box, mdia, minf, stbl, edts;
        if (FindMp4Box(file, trak.body, trak.end, "tkhd", &box))
            timing.trackId = WordAfterTimes(file, box);
        if (FindMp4Box(file, trak.body, trak.end, "mdia", &mdia)) {
            if (FindMp4Box(file, mdia.body, mdia.end, "mdhd", &box))
                timing.trackTimeScale = WordAfterTimes(file, box);
            if (FindMp4Box(file, mdia.body, mdia.end, "minf", &minf) &&
                FindMp4Box(file, minf.body, minf.end, "stbl", &stbl) &&
                FindMp4Box(file, stbl.body, stbl.end, "ctts", &box))
                ReadCompositionOffsets(file, box, maxSamples, &timing);
        }
        if (FindMp4Box(file, trak.body, trak.end, "edts", &edts) &&
            FindMp4Box(file, edts.body, edts.end, "elst", &box))
            ReadEditList(file, box, movieScale, &timing);
        tracks.push_back(std::move(timing));
        return true;
    });
    return tracks;
}
