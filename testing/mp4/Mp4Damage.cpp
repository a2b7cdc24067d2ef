/*
 * Damages a fragmented MP4 held in memory by walking its boxes from top-level moof through traf to
 * trun and rewriting each run's header in place, so the file's length never changes.
 */
#include "Mp4Damage.h"

#include <cstring>
#include <functional>

#include "ByteReader.h"

namespace mp4rec {

namespace {

// Writes v big-endian, the byte order of MP4 box fields; at must leave four bytes in the buffer.
void StoreBE32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Calls `visit(type, body, end)` for each box in [from, end) with a 32-bit size.
void ForEachBox(const std::vector<uint8_t>& b, size_t from, size_t end,
                const std::function<void(const char*, size_t, size_t)>& visit) {
    size_t at = from;
    while (at + 8 <= end) {
        const uint32_t size = LoadBE32(b.data() + at);
        // Sizes 0 and 1, which mean to-end and 64-bit in MP4, fall below 8, so such boxes, like
        // any that overrun the range, end the walk.
        if (size < 8 || size > end - at)
            return;
        visit(reinterpret_cast<const char*>(b.data() + at + 4), at + 8, at + size);
        at += size;
    }
}

}  // namespace

int InflateFragmentRuns(std::vector<uint8_t>* movie, uint32_t claimed) {
    int changed = 0;
    std::vector<uint8_t>& b = *movie;
    ForEachBox(b, 0, b.size(), [&](const char* type, size_t body, size_t end) {
        if (std::memcmp(type, "moof", 4) != 0)
            return;
        ForEachBox(b, body, end, [&](const char* trafType, size_t trafBody, size_t trafEnd) {
            if (std::memcmp(trafType, "traf", 4) != 0)
                return;
            ForEachBox(b, trafBody, trafEnd, [&](const char* runType, size_t run, size_t runEnd) {
                // The body must hold the version/flags word and the sample count before both are
                // rewritten.
                if (std::memcmp(runType, "trun", 4) != 0 || runEnd - run < 8)
                    return;
                const uint32_t versionFlags = LoadBE32(b.data() + run);
                StoreBE32(&b, run, versionFlags & ~uint32_t{0xF00});
                StoreBE32(&b, run + 4, claimed);
                ++changed;
            });
        });
    });
    return changed;
}

}  // namespace mp4rec
