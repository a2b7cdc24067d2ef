#pragma once

#include <cstddef>
#include <cstdint>

#include "GrecFormat.h"

class ReadOnlyFile;

// One chunk header found in the data area.
struct GrecChunk {
    int64_t offset = -1;
    uint32_t tag = 0;
    GrecChunkKind kind = GrecChunkKind::kNone;
    uint32_t headerSize = 0;
    uint32_t length = 0;  // payload bytes
    uint64_t time = 0;    // video and audio chunks only

    bool Found() const { return offset >= 0; }
    int64_t Total() const { return static_cast<int64_t>(headerSize) + length; }
    int64_t End() const { return offset + Total(); }
};

// Finds chunk headers in the file's data area by their tags, for positioning without an
// index. A header counts only when its whole chunk lies inside the data area and fits the
// reader's buffer, so a damaged length cannot send a reader past the data.
class GrecChunkScanner {
public:
    // Which chunks a search stops at, by their tag.
    using Filter = bool (*)(uint32_t tag);
    static bool AnyVideo(uint32_t tag) { return GrecIsVideo(GrecChunkKindOf(tag)); }
    static bool KeyFrame(uint32_t tag) { return GrecChunkKindOf(tag) == GrecChunkKind::kKeyFrame; }
    // The key frames an index lists: those of channel 0.
    static bool IndexedKeyFrame(uint32_t tag) { return tag == kGrecTagKeyFrame; }

    static constexpr size_t kSeekBlock = 32768;
    static constexpr size_t kTailBlock = 4096;

    void Attach(const ReadOnlyFile* file, int64_t dataStart, int64_t dataEnd, size_t maxChunk);
    void Detach() { m_file = nullptr; }

    // True when a chunk of `total` bytes at `offset` lies inside the data area and fits.
    bool Fits(int64_t offset, uint64_t total) const;
    // Reads and checks the header at `offset`.
    bool HeaderAt(int64_t offset, GrecChunk* chunk) const;
    // The first matching chunk whose header starts at or after `from`.
    bool FindForward(int64_t from, Filter filter, size_t block, GrecChunk* chunk) const;
    // The last matching chunk whose header starts before `before`.
    bool FindBackward(int64_t before, Filter filter, size_t block, GrecChunk* chunk) const;

    int64_t DataStart() const { return m_dataStart; }
    int64_t DataEnd() const { return m_dataEnd; }

private:
    // A search looks at the tag; the header behind it is read and checked from the file.
    static constexpr size_t kTagBytes = 4;

    bool Candidate(const uint8_t* p, int64_t offset, Filter filter, GrecChunk* chunk) const;

    const ReadOnlyFile* m_file = nullptr;
    int64_t m_dataStart = 0;
    int64_t m_dataEnd = 0;
    size_t m_maxChunk = 0;
};
