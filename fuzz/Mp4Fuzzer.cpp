// The MP4 reader on any file: the movie's index, sample conversion to Annex-B and ADTS,
// seeks and key-frame steps.
#include "FileMp4.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(mp4) {
    std::string path = FuzzScratch::Instance().Write("input.mp4", data, size);
    if (path.empty())
        return 0;
    CFileMp4 file;
    DriveRecFile(&file, path, 0);
    return 0;
}
