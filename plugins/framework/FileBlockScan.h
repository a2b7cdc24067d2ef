#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class ReadOnlyFile;

// Looks through a stretch of a file for a position that `probe` accepts, reading it in blocks
// of `block` bytes. The probe sees `window` bytes at each position (a chunk tag, say); the
// blocks overlap by window - 1 bytes, so a window across a block border is seen too. A
// position is offered only when its whole window lies in the stretch.
using FileBlockProbe = std::function<bool(const uint8_t* window, int64_t offset)>;

// The first accepted position in [from, end); -1 when there is none or the file cannot be
// read.
int64_t ScanFileForward(const ReadOnlyFile& file, int64_t from, int64_t end, size_t block,
                        size_t window, const FileBlockProbe& probe);
// The last accepted position in [begin, before); the window may reach up to `end`.
int64_t ScanFileBackward(const ReadOnlyFile& file, int64_t begin, int64_t before, int64_t end,
                         size_t block, size_t window, const FileBlockProbe& probe);
