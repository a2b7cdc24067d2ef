#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ReadOnlyFile;

// One sample of a track, as the movie's sample tables place it.
struct Mp4Sample {
    int64_t offset = 0;
    uint32_t size = 0;
    // Presentation time in track units on the movie's time line: the decode time plus the
    // composition offset, moved by the track's edit list. Samples go in decode order, so in a
    // stream that reorders frames these times are not in order.
    int64_t time = 0;
    bool sync = false;
};

enum class Mp4Codec { kNone, kH264, kHevc, kAac };

// The first track of a kind that we can play, with its sample table.
struct Mp4Track {
    Mp4Codec codec = Mp4Codec::kNone;
    uint32_t timeScale = 1;  // units per second, never 0
    int64_t duration = 0;    // track units
    // The decoder configuration record: avcC or hvcC content, or the AudioSpecificConfig.
    std::vector<uint8_t> config;
    int sampleRate = 0;
    int channels = 0;
    std::vector<Mp4Sample> samples;

    bool Present() const { return codec != Mp4Codec::kNone; }
    int64_t DurationMs() const;
    // A time in track units as whole milliseconds (negative times count as 0).
    int64_t UnitsToMs(int64_t units) const;
    // Microseconds in track units, rounded down.
    int64_t MicrosToUnits(uint64_t micros) const;
    // Index of the last sync sample that starts at or before `units`, or -1.
    int64_t SyncSampleAtOrBefore(int64_t units) const;
};

// The tracks of an MP4 file as libavformat's mov demuxer indexes them. Only the sample
// tables are taken; sample bytes are read from the file by the caller at the positions
// given. Sample times are presentation times: the composition offsets are added, and an edit
// list of the usual forms is applied (an empty edit that starts the track late, media
// skipped at the start such as an encoder's priming samples); audio samples that the edit
// skips are left out and the durations are the edited ones. Other edit lists (several
// pieces, pauses, other speeds) are ignored and the tables' own times used.
class Mp4Index {
public:
    // Reads the movie from the already opened file. False, with a reason in `error`, when
    // the file is no MP4 movie or holds neither an H.264/HEVC video nor an AAC audio track.
    bool Load(const ReadOnlyFile& file, std::string* error);
    void Reset();

    const Mp4Track& Video() const { return m_video; }
    const Mp4Track& Audio() const { return m_audio; }
    // True when a track's edit list had a form that is not played (and was ignored).
    bool EditListIgnored() const { return m_editListIgnored; }
    // Drops the audio track (a configuration the decoder cannot be given).
    void DropAudio() { m_audio = Mp4Track{}; }
    // Leaves out the samples whose bytes reach past `fileSize` (a file that lost its tail
    // after its movie box was written at the front) and shortens each track to end one
    // sample's length after its last whole sample. True when a sample was left out.
    bool DropSamplesPast(int64_t fileSize);

private:
    Mp4Track m_video;
    Mp4Track m_audio;
    bool m_editListIgnored = false;
};
