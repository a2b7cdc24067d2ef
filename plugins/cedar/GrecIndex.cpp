/*
 * Reads the trailing index in blocks of 20-byte records. It keeps only channel-0 key frames whose
 * chunk header fits inside the data area, and pairs each with the first usable information record
 * after it. The kept entries serve two bisections by key-frame time and a linear scan for the
 * latest time.
 */
#include "GrecIndex.h"

#include <algorithm>

#include "ByteReader.h"
#include "ReadOnlyFile.h"

namespace {

GrecIndexRecord ParseRecord(const uint8_t* p) {
    GrecIndexRecord r;
    r.unused = LoadLE32(p);
    r.offset = LoadLE32(p + 4);
    r.time = LoadLE64(p + 8);
    r.tag = LoadLE32(p + 16);
    return r;
}

}  // namespace

bool GrecIndex::Load(const ReadOnlyFile& file, int64_t offset, int64_t dataStart, int64_t dataEnd) {
    m_entries.clear();
    uint8_t head[kGrecIndexHeaderSize];
    // An offset of 0 or below means no index; the 8-byte header read must succeed and start with
    // the index magic.
    if (offset <= 0 || !file.ReadExactAt(offset, head, sizeof(head)) ||
        LoadLE32(head) != kGrecIndexMagic)
        return false;

    auto inData = [&](const GrecIndexRecord& r, uint32_t headerSize) {
        // The unsigned offset is widened before the header size is added, so the sum cannot wrap;
        // a key frame 20 bytes before the data end fails, because 32 bytes do not fit.
        return r.offset >= dataStart && static_cast<int64_t>(r.offset) + headerSize <= dataEnd;
    };
    std::vector<uint8_t> block(kReadBlock);
    int64_t pos = offset + static_cast<int64_t>(kGrecIndexHeaderSize);
    // An information record attaches to the latest key frame; none after a dropped one.
    bool keyOpen = false;
    for (;;) {
        const int64_t got = file.ReadAt(pos, block.data(), block.size());
        // A partial record at the end of a read is dropped: 45 bytes give 2 records.
        const int64_t records = got > 0 ? got / static_cast<int64_t>(kGrecIndexRecordSize) : 0;
        for (int64_t i = 0; i < records; ++i) {
            const GrecIndexRecord r = ParseRecord(block.data() + i * kGrecIndexRecordSize);
            if (r.tag == kGrecTagKeyFrame) {
                // A key frame outside the data area closes the entry, so information records are
                // skipped until the next usable key frame.
                keyOpen = inData(r, kGrecVideoHeaderSize);
                if (keyOpen)
                    m_entries.push_back(GrecIndexEntry{r, GrecIndexRecord{}});
            } else if (r.tag == kGrecTagInfo || r.tag == kGrecTagInfoAlt) {
                // keyOpen true guarantees back() exists. The zero tag of a fresh entry lets only
                // the first information record attach.
                if (keyOpen && m_entries.back().info.tag == 0 && inData(r, kGrecShortHeaderSize))
                    m_entries.back().info = r;
            }
        }
        // A short read ends the loop. kReadBlock holds exactly 25600 records, so a full block
        // never splits one.
        if (got < static_cast<int64_t>(block.size()))
            break;
        // This advances by whole records, which for a full block equals the block size.
        pos += records * static_cast<int64_t>(kGrecIndexRecordSize);
    }
    return !m_entries.empty();
}

// Plain bisections: a damaged index need not be in time order, and then they still end
// on some entry.
std::ptrdiff_t GrecIndex::AtOrBefore(uint64_t time) const {
    size_t low = 0;
    size_t high = m_entries.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        // Upper bound: low ends at the first entry later than `time`, and one less gives the
        // answer; times 10, 20, 30 with time 25 give 1, and time 5 gives -1.
        if (m_entries[mid].key.time <= time)
            low = mid + 1;
        else
            high = mid;
    }
    return static_cast<std::ptrdiff_t>(low) - 1;
}

std::ptrdiff_t GrecIndex::AtOrAfter(uint64_t time) const {
    size_t low = 0;
    size_t high = m_entries.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        // Lower bound: time 20 in 10, 20, 30 gives 1, and 31 gives -1.
        if (m_entries[mid].key.time < time)
            low = mid + 1;
        else
            high = mid;
    }
    return low == m_entries.size() ? -1 : static_cast<std::ptrdiff_t>(low);
}

uint64_t GrecIndex::LatestTime() const {
    uint64_t latest = 0;
    // The scan is linear because the entries need not be sorted; an empty index gives 0.
    for (const GrecIndexEntry& e : m_entries)
        latest = std::max(latest, e.key.time);
    return latest;
}
