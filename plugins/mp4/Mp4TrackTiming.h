#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Mp4CountCuts;
class ReadOnlyFile;

// What a track's own boxes say about when its samples are shown, beyond the decode times
// the demuxer indexes: the composition offsets ("ctts") and the edit list ("edts"/"elst").
struct Mp4TrackTiming {
    uint32_t trackId = 0;
    uint32_t trackTimeScale = 0;  // "mdhd"
    // Composition offset of each sample in decode order (track units): the samples of the
    // movie box's sample table first, then those of the movie fragments' runs ("trun") in
    // file order. Empty when the track has none (every sample is shown at its decode time).
    std::vector<int32_t> compositionOffsets;
    bool compositionUsable = true;  // false when the table could not be read whole
    // Where the fragments' samples begin among the offsets, and each one's decode time
    // (track units) from its fragment's base decode time ("tfdt") and the run's durations;
    // -1 where the fragment gives no base.
    size_t fragmentStart = 0;
    std::vector<int64_t> fragmentDecodeTimes;
    // The edit list, in the forms a player meets: an optional empty edit (the track starts
    // late) followed by one edit that plays the media from `mediaTime` at normal speed.
    bool hasEditList = false;
    bool editListSupported = true;
    int64_t emptyUnits = 0;      // track units before the media starts
    int64_t mediaTime = 0;       // track units of media skipped at the start
    int64_t mediaDuration = -1;  // track units of media played; -1: to its end
};

// Every track of the movie's "moov" box, in file order, with the runs of its movie fragments
// ("moof" boxes after it); empty when there is none. Tables are bounded by their box and by
// `maxSamples`; the counts `cuts` cut (when given) are taken as cut, as the demuxer sees them.
std::vector<Mp4TrackTiming> ReadMp4TrackTimings(const ReadOnlyFile& file, size_t maxSamples,
                                                const Mp4CountCuts* cuts = nullptr);
