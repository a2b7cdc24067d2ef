#pragma once

#include <cstdint>

class ReadOnlyFile;

// Seconds from 1904-01-01 (the MP4 epoch) to 1970-01-01.
constexpr uint64_t kMp4EpochTo1970 = 2082844800;

// The creation time of the movie header box ("moov" / "mvhd"), in seconds since the MP4
// epoch; false when the file has no readable movie header. Box sizes are checked against
// the file, and the walk gives up after a bounded number of boxes.
bool ReadMovieCreationTime(const ReadOnlyFile& file, uint64_t* creationTime);
