#pragma once

#include <cstdint>

class ReadOnlyFile;

// Seconds from 1904-01-01 (the MP4 epoch) to 1970-01-01.
constexpr uint64_t kMp4EpochTo1970 = 2082844800;

// One box of the movie: its four-letter type, where its content starts and where it ends
// (never past the end of its parent).
struct Mp4Box {
    char type[4] = {};
    int64_t body = 0;
    int64_t end = 0;
};

// Reads the box header at `at`, inside [at, limit). A box that claims to run past its parent
// is cut at the parent's end (a truncated file keeps what it has).
bool ReadMp4BoxHeader(const ReadOnlyFile& file, int64_t at, int64_t limit, Mp4Box* box);
// The first child of type `type` among the boxes in [from, limit); walks a bounded number.
bool FindMp4Box(const ReadOnlyFile& file, int64_t from, int64_t limit, const char* type,
                Mp4Box* found);
// Calls `visit` for each box in [from, limit) (a bounded number of them) until it returns
// false.
template <class F>
void ForEachMp4Box(const ReadOnlyFile& file, int64_t from, int64_t limit, F&& visit);

// The creation time of the movie header box ("moov" / "mvhd"), in seconds since the MP4
// epoch; false when the file has no readable movie header. Box sizes are checked against
// the file, and the walk gives up after a bounded number of boxes.
bool ReadMovieCreationTime(const ReadOnlyFile& file, uint64_t* creationTime);

// Real movies have a handful of boxes at each level; a file with more is not walked on.
constexpr int kMaxMp4BoxesPerLevel = 1024;

template <class F>
void ForEachMp4Box(const ReadOnlyFile& file, int64_t from, int64_t limit, F&& visit) {
    int64_t at = from;
    for (int n = 0; n < kMaxMp4BoxesPerLevel && at < limit; ++n) {
        Mp4Box box;
        if (!ReadMp4BoxHeader(file, at, limit, &box) || !visit(box))
            return;
        at = box.end;
    }
}
