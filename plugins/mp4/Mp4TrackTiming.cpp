#include "Mp4TrackTiming.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "Mp4CountCuts.h"
#include "Mp4MovieHeader.h"
#include "ReadOnlyFile.h"

namespace {

constexpr int32_t kNormalRate = 0x00010000;

// The content of a box, read whole when it is at most `maxBytes` long, with the counts
// `cuts` cut (when given) laid over it.
bool ReadBody(const ReadOnlyFile& file, const Mp4Box& box, size_t maxBytes,
              std::vector<uint8_t>* out, const Mp4CountCuts* cuts = nullptr) {
    const int64_t size = box.end - box.body;
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
        return false;
    out->resize(static_cast<size_t>(size));
    if (size != 0 && !file.ReadExactAt(box.body, out->data(), out->size()))
        return false;
    if (cuts)
        cuts->Apply(box.body, out->data(), out->size());
    return true;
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
                            const Mp4CountCuts* cuts, Mp4TrackTiming* timing) {
    std::vector<uint8_t> body;
    // Eight bytes an entry; anything longer than the samples can use is damage.
    if (!ReadBody(file, ctts, 8 + 8 * maxSamples, &body, cuts) || body.size() < 8) {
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

// The number of samples in a sample table ("stsz" or "stz2"); 0 when it has neither.
uint32_t SampleTableCount(const ReadOnlyFile& file, const Mp4Box& stbl, const Mp4CountCuts* cuts) {
    Mp4Box box;
    uint8_t head[12];
    if ((FindMp4Box(file, stbl.body, stbl.end, "stsz", &box) ||
         FindMp4Box(file, stbl.body, stbl.end, "stz2", &box)) &&
        box.end - box.body >= 12 && file.ReadExactAt(box.body, head, sizeof head)) {
        const uint32_t count = LoadBE32(head + 8);
        return cuts ? cuts->CountAt(box.body + 8, count) : count;
    }
    return 0;
}

// The default sample duration each track's fragments take when they give none ("trex" in
// the movie's "mvex"), by track id.
std::vector<std::pair<uint32_t, uint32_t>> ReadTrackDefaults(const ReadOnlyFile& file,
                                                             const Mp4Box& mvex) {
    std::vector<std::pair<uint32_t, uint32_t>> defaults;
    ForEachMp4Box(file, mvex.body, mvex.end, [&](const Mp4Box& trex) {
        uint8_t body[16];
        if (std::memcmp(trex.type, "trex", 4) == 0 && trex.end - trex.body >= 16 &&
            file.ReadExactAt(trex.body, body, sizeof body))
            defaults.emplace_back(LoadBE32(body + 4), LoadBE32(body + 12));
        return true;
    });
    return defaults;
}

// What a track's fragments have added so far: the end of its last run, for a fragment
// without a base decode time of its own.
struct FragmentCursor {
    int64_t nextDecodeTime = -1;
};

// The samples of one run ("trun") of a track fragment: their composition offsets, and their
// decode times from `*decodeTime` on (-1: not known).
bool ReadRun(const ReadOnlyFile& file, const Mp4Box& trun, uint32_t defaultDuration,
             size_t maxSamples, const Mp4CountCuts* cuts, Mp4TrackTiming* timing,
             int64_t* decodeTime) {
    std::vector<uint8_t> body;
    if (!ReadBody(file, trun, 16 + 16 * maxSamples, &body, cuts) || body.size() < 8)
        return false;
    const uint32_t flags = LoadBE32(body.data()) & 0xFFFFFF;
    const uint32_t count = LoadBE32(body.data() + 4);
    size_t at = 8 + ((flags & 0x001) ? 4 : 0) + ((flags & 0x004) ? 4 : 0);
    const size_t record = 4 * (((flags & 0x100) ? 1 : 0) + ((flags & 0x200) ? 1 : 0) +
                               ((flags & 0x400) ? 1 : 0) + ((flags & 0x800) ? 1 : 0));
    if (at > body.size() || (record && count > (body.size() - at) / record) ||
        timing->compositionOffsets.size() > maxSamples ||
        count > maxSamples - timing->compositionOffsets.size())
        return false;
    for (uint32_t i = 0; i < count; ++i, at += record) {
        const uint8_t* entry = body.data() + at;
        const uint32_t duration = (flags & 0x100) ? LoadBE32(entry) : defaultDuration;
        const size_t field =
            ((flags & 0x100) ? 4 : 0) + ((flags & 0x200) ? 4 : 0) + ((flags & 0x400) ? 4 : 0);
        // Version 1 offsets are signed; version 0 ones too, as writers store them.
        const int32_t offset = (flags & 0x800) ? static_cast<int32_t>(LoadBE32(entry + field)) : 0;
        timing->compositionOffsets.push_back(offset);
        timing->fragmentDecodeTimes.push_back(*decodeTime);
        if (*decodeTime >= 0)
            *decodeTime += duration;
    }
    return true;
}

// One track fragment ("traf"): its runs, added to the track it names.
void ReadTrackFragment(const ReadOnlyFile& file, const Mp4Box& traf,
                       const std::vector<std::pair<uint32_t, uint32_t>>& defaults,
                       size_t maxSamples, const Mp4CountCuts* cuts,
                       std::vector<Mp4TrackTiming>* tracks, std::vector<FragmentCursor>* cursors) {
    Mp4Box box;
    std::vector<uint8_t> header;
    if (!FindMp4Box(file, traf.body, traf.end, "tfhd", &box) || !ReadBody(file, box, 64, &header) ||
        header.size() < 8)
        return;
    const uint32_t flags = LoadBE32(header.data()) & 0xFFFFFF;
    const uint32_t trackId = LoadBE32(header.data() + 4);
    const auto named = std::find_if(tracks->begin(), tracks->end(),
                                    [&](const Mp4TrackTiming& t) { return t.trackId == trackId; });
    if (named == tracks->end() || !named->compositionUsable)
        return;
    Mp4TrackTiming& timing = *named;
    FragmentCursor& cursor = (*cursors)[static_cast<size_t>(named - tracks->begin())];
    uint32_t duration = 0;
    for (const auto& [id, value] : defaults) {
        if (id == trackId)
            duration = value;
    }
    if (flags & 0x08) {
        // The fragment's default duration follows its base data offset and description index.
        const size_t at = 8 + ((flags & 0x01) ? 8 : 0) + ((flags & 0x02) ? 4 : 0);
        if (header.size() < at + 4)
            return;
        duration = LoadBE32(header.data() + at);
    }
    if (timing.fragmentDecodeTimes.empty()) {
        // The sample table's own samples come first; without offsets of their own they are
        // shown at their decode times. A table that counts more samples than are played is
        // damage.
        if (timing.fragmentStart > maxSamples ||
            timing.compositionOffsets.size() > timing.fragmentStart) {
            timing.compositionUsable = false;
            return;
        }
        timing.compositionOffsets.resize(timing.fragmentStart, 0);
    }
    int64_t decodeTime = cursor.nextDecodeTime;
    std::vector<uint8_t> base;
    if (FindMp4Box(file, traf.body, traf.end, "tfdt", &box) && ReadBody(file, box, 64, &base) &&
        base.size() >= 8) {
        if (base[0] == 1 && base.size() >= 12)
            decodeTime =
                static_cast<int64_t>(((static_cast<uint64_t>(LoadBE32(base.data() + 4)) << 32) |
                                      LoadBE32(base.data() + 8)) &
                                     (~0ull >> 2));
        else if (base[0] == 0)
            decodeTime = LoadBE32(base.data() + 4);
    }
    bool whole = true;
    ForEachMp4Box(file, traf.body, traf.end, [&](const Mp4Box& run) {
        if (std::memcmp(run.type, "trun", 4) == 0)
            whole = ReadRun(file, run, duration, maxSamples, cuts, &timing, &decodeTime);
        return whole;
    });
    if (!whole) {
        timing.compositionUsable = false;
        timing.compositionOffsets.clear();
        return;
    }
    cursor.nextDecodeTime = decodeTime;
}

// The movie fragments that follow the movie box, each track's runs in file order.
void ReadFragments(const ReadOnlyFile& file, const Mp4Box& moov, const Mp4Box& mvex,
                   size_t maxSamples, const Mp4CountCuts* cuts,
                   std::vector<Mp4TrackTiming>* tracks) {
    const auto defaults = ReadTrackDefaults(file, mvex);
    std::vector<FragmentCursor> cursors(tracks->size());
    // Every fragment holds a sample at least: a bound on the boxes walked.
    const size_t limit = 4 * maxSamples + kMaxMp4BoxesPerLevel;
    int64_t at = moov.end;
    for (size_t n = 0; n < limit && at < file.Size(); ++n) {
        Mp4Box box;
        if (!ReadMp4BoxHeader(file, at, file.Size(), &box))
            break;
        if (std::memcmp(box.type, "moof", 4) == 0) {
            ForEachMp4Box(file, box.body, box.end, [&](const Mp4Box& traf) {
                if (std::memcmp(traf.type, "traf", 4) == 0)
                    ReadTrackFragment(file, traf, defaults, maxSamples, cuts, tracks, &cursors);
                return true;
            });
        }
        at = box.end;
    }
}

}  // namespace

std::vector<Mp4TrackTiming> ReadMp4TrackTimings(const ReadOnlyFile& file, size_t maxSamples,
                                                const Mp4CountCuts* cuts) {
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
                FindMp4Box(file, minf.body, minf.end, "stbl", &stbl)) {
                timing.fragmentStart = SampleTableCount(file, stbl, cuts);
                if (FindMp4Box(file, stbl.body, stbl.end, "ctts", &box))
                    ReadCompositionOffsets(file, box, maxSamples, cuts, &timing);
            }
        }
        if (FindMp4Box(file, trak.body, trak.end, "edts", &edts) &&
            FindMp4Box(file, edts.body, edts.end, "elst", &box))
            ReadEditList(file, box, movieScale, &timing);
        tracks.push_back(std::move(timing));
        return true;
    });
    Mp4Box mvex;
    if (FindMp4Box(file, moov.body, moov.end, "mvex", &mvex))
        ReadFragments(file, moov, mvex, maxSamples, cuts, &tracks);
    return tracks;
}
