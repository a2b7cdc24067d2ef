#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GrecFormat.h"

class ReadOnlyFile;

// The trailing index of a ".grec" file reduced to what the reader uses: the key frames of
// channel 0, each with the first information record indexed after it. Entries whose chunk
// would lie outside the data area are dropped.
class GrecIndex {
public:
    static constexpr size_t kReadBlock = 512000;

    // Loads the index at `offset`; false (and nothing kept) when the magic differs or no
    // usable key-frame entry is there.
    bool Load(const ReadOnlyFile& file, int64_t offset, int64_t dataStart, int64_t dataEnd);
    void Clear() { m_entries.clear(); }

    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    const GrecIndexEntry& operator[](size_t i) const { return m_entries[i]; }

    // The last entry whose time is at or before `time`, else -1.
    std::ptrdiff_t AtOrBefore(uint64_t time) const;
    // The first entry whose time is at or after `time`, else -1.
    std::ptrdiff_t AtOrAfter(uint64_t time) const;
    // The latest key-frame time of all entries.
    uint64_t LatestTime() const;

private:
    std::vector<GrecIndexEntry> m_entries;
};
