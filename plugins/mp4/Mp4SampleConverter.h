#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Mp4VideoConfig.h"

// Turns the samples of an H.264 or HEVC track (NAL units behind big-endian length fields)
// into the Annex-B access units the engine's decoder takes: every length becomes a 4-byte
// start code. A sample holding an IDR slice (HEVC: an IRAP slice) is a key frame; it gets
// the track's parameter sets in front, and an SEI or access unit delimiter that opens it is
// dropped (the parameter sets must come first).
class Mp4SampleConverter {
public:
    struct Result {
        bool key = false;
        // A length field ran past the end of the sample: the units before it were kept.
        bool truncated = false;
        // The unit dropped from the front of a key frame, if any (points into the sample).
        const uint8_t* dropped = nullptr;
        size_t droppedSize = 0;
    };

    void Configure(bool hevc, const Mp4VideoConfig& config);
    bool IsHevc() const { return m_hevc; }
    const std::vector<uint8_t>& ParameterSets() const { return m_config.parameterSets; }

    // False when the sample yields no NAL unit at all; `out` is replaced either way.
    bool Convert(const uint8_t* sample, size_t size, std::vector<uint8_t>* out, Result* result);

private:
    struct Unit {
        size_t offset;
        size_t size;
    };
    int TypeOf(uint8_t header) const;
    bool IsKeySlice(int type) const;
    bool IsLeadingExtra(int type) const;

    bool m_hevc = false;
    Mp4VideoConfig m_config;
    std::vector<Unit> m_units;
};
