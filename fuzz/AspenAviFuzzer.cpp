// The AVI-family reader on any file: RIFF walk, index or its rebuild, chunk scanning, text
// chunks, seeks and key-frame steps.
#include "FileAvi.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(aspen_avi) {
    std::string path = FuzzScratch::Instance().Write("input.avi", data, size);
    if (path.empty())
        return 0;
    CFileAvi file;
    DriveRecFile(&file, path, 0);
    return 0;
}
