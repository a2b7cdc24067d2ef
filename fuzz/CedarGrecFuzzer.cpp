// The ".grec" reader on any file: header, trailing index, chunk scanning, information
// records by the header's form, seeks and key-frame steps.
#include "FileH264.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(cedar_grec) {
    std::string path =
        FuzzScratch::Instance().Write("MDVR01-240502-140830-000000-00501000.grec", data, size);
    if (path.empty())
        return 0;
    CFileH264 file;
    DriveRecFile(&file, path, 0);
    return 0;
}
