// The container plug-in's recording class on any file, on the channel that the signature's
// unexamined bytes name.
#include "FileAsf.h"
#include "FuzzTarget.h"
#include "PackedInput.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(larch_birch_asf) {
    std::string path =
        packedinput::Write("R20240315-103000-0010.264", data, size, packedinput::kBirchSecondPiece);
    if (path.empty())
        return 0;
    // Byte 4 of the file: the signature's bytes after its first four are not examined.
    int channel = size > 6 ? data[6] & 0x07 : 0;
    CFileAsf file;
    DriveRecFile(&file, path, channel);
    return 0;
}
