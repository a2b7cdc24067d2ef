// The ".h264" reader on any file: header and model, chunk scanning with resynchronisation,
// the record of each video frame, seeks by byte estimate and key-frame steps along the
// records' back distances.
#include "FileMaple.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(maple_h264) {
    std::string path =
        FuzzScratch::Instance().Write("RDR-01-140830-000001-000a00.h264", data, size);
    if (path.empty())
        return 0;
    CFileMaple file;
    DriveRecFile(&file, path, 0);
    return 0;
}
