#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ReadOnlyFile;
struct Mp4Box;

// The entry and sample counts of a movie's tables and fragment runs, cut to what the file
// can hold. A damaged file can claim tens of millions of samples in a box of a few bytes (a
// run without per-sample fields, a sample-size table with one size for all), and the
// demuxer allocates and fills an index entry for each one before it reads anything else.
//
// Scan looks at every box of the metadata (all top-level boxes but the media data, found by
// their type wherever they sit): a table's entry count is cut to the entries its box holds,
// and the fragment runs and sample-size tables together get no more samples than the file
// has bytes (every sample takes a byte at least, and a constant sample size takes that many).
// The runs and tables that list an entry for each sample are served first, in file order,
// then those without entries: a damaged run of that kind cannot take the samples of the
// runs after it that list theirs. A compressed movie box, whose tables could not be looked
// at, and a track without a track header are hidden (seen as free space). The cut values
// are laid over the file's bytes as the demuxer and our own table readers see them; the
// file itself is never changed.
class Mp4CountCuts {
public:
    void Scan(const ReadOnlyFile& file);
    // Lays the cut values over `size` bytes read from the file at `offset`.
    void Apply(int64_t offset, uint8_t* bytes, size_t size) const;
    // The 32-bit count stored at `offset` as the readers see it (`original`: as in the file).
    uint32_t CountAt(int64_t offset, uint32_t original) const;
    // The number of values cut.
    size_t Count() const { return m_cuts.size(); }

private:
    struct Cut {
        int64_t at = 0;
        uint8_t bytes[4] = {};
    };
    void CheckCandidate(const ReadOnlyFile& file, int64_t typeAt, int64_t limit,
                        const uint8_t* type);
    void Put(int64_t at, uint32_t value);
    // A track without a track header ("tkhd") carries no id the fragments could name and
    // nothing to play, yet it makes the demuxer search its fragment index at length: it is
    // seen as free space.
    void HideHeaderlessTracks(const ReadOnlyFile& file, const Mp4Box& moov);
    // Cuts the samples claimed to the file's bytes.
    void GiveOutSamples(uint64_t fileBytes);

    // The samples a run or sample-size table claims.
    struct SampleClaim {
        int64_t countAt = 0;
        uint32_t count = 0;
        uint64_t boxBound = 0;  // the entries its box holds
        uint64_t each = 1;      // file bytes each sample takes at least
        bool listed = true;     // the box lists an entry for each sample
    };
    std::vector<Cut> m_cuts;
    std::vector<SampleClaim> m_claims;
};
