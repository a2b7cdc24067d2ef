#pragma once

#include <cstddef>
#include <cstdint>

#include "MapleLayout.h"

class ReadOnlyFile;

// Finds chunk headers in the data area of a ".h264" file, for the first and last times at
// open, for seeking and for key-frame steps. A header counts only when its whole chunk lies
// inside the data area and fits the reader's buffer, so a damaged length can neither send a
// reader past the data nor make it allocate.
class MapleChunkScanner {
public:
    enum class Want { kAnyVideo, kKeyFrame };

    static constexpr size_t kSeekBlock = 32768;
    static constexpr size_t kTailBlock = 4096;

    void Attach(const ReadOnlyFile* file, int64_t dataEnd, size_t maxChunk);
    void Detach() { m_file = nullptr; }

    int64_t DataEnd() const { return m_dataEnd; }
    // True when the chunk lies inside the data area and fits the reader's buffer.
    bool Fits(const MapleChunk& chunk) const;
    // The checked chunk whose header starts at `offset`.
    bool HeaderAt(int64_t offset, MapleChunk* chunk) const;
    // The first wanted chunk whose header starts at or after `from`.
    bool FindForward(int64_t from, Want want, size_t block, MapleChunk* chunk) const;
    // The last wanted chunk whose header starts before `before`.
    bool FindBackward(int64_t before, Want want, size_t block, MapleChunk* chunk) const;

private:
    bool Matches(const uint8_t* p, int64_t offset, Want want, MapleChunk* chunk) const;

    const ReadOnlyFile* m_file = nullptr;
    int64_t m_dataEnd = 0;
    size_t m_maxChunk = 0;
};
