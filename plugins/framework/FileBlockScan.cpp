/*
 * Implements both block scans over a file stretch. Forward reads successive blocks that overlap by
 * window - 1 bytes and probes each offset from low to high. Backward reads blocks that end where
 * the previous block began, extends each read by window - 1 bytes so windows crossing the border
 * are whole, and probes offsets from high to low. Each returns the first offset the probe accepts,
 * or -1.
 */
#include "FileBlockScan.h"

#include <algorithm>
#include <vector>

#include "ReadOnlyFile.h"

int64_t ScanFileForward(const ReadOnlyFile& file, int64_t from, int64_t end, size_t block,
                        size_t window, const FileBlockProbe& probe) {
    if (window == 0 || block < window || from < 0)
        return -1;
    std::vector<uint8_t> buffer(block);
    const auto w = static_cast<int64_t>(window);
    for (int64_t pos = from; end - pos >= w;) {
        const auto size = static_cast<size_t>(std::min<int64_t>(block, end - pos));
        const int64_t got = file.ReadAt(pos, buffer.data(), size);
        if (got < w)
            return -1;
        for (int64_t i = 0; i + w <= got; ++i) {
            if (probe(buffer.data() + i, pos + i))
                return pos + i;
        }
        if (got < static_cast<int64_t>(size))
            return -1;
        // The next block starts window - 1 bytes before this one's end, so the last offsets, whose
        // windows did not fit, are probed there. With block 4096 and window 4, pos advances by
        // 4093.
        pos += got - (w - 1);
    }
    return -1;
}

int64_t ScanFileBackward(const ReadOnlyFile& file, int64_t begin, int64_t before, int64_t end,
                         size_t block, size_t window, const FileBlockProbe& probe) {
    if (window == 0 || block < window || begin < 0)
        return -1;
    const auto w = static_cast<int64_t>(window);
    std::vector<uint8_t> buffer(block + window - 1);
    for (int64_t stop = std::min(before, end); stop > begin;) {
        const int64_t start = std::max(begin, stop - static_cast<int64_t>(block));
        const int64_t readEnd = std::min(stop + w - 1, end);
        const int64_t got = file.ReadAt(start, buffer.data(), static_cast<size_t>(readEnd - start));
        if (got < 0)
            return -1;
        for (int64_t offset = stop - 1; offset >= start; --offset) {
            const int64_t i = offset - start;
            // A short read leaves the windows at the top of the block incomplete; those offsets
            // are passed over.
            if (i + w <= got && probe(buffer.data() + i, offset))
                return offset;
        }
        stop = start;
    }
    return -1;
}
