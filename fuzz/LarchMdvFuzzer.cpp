// The ".mdv" reader on any file (packed: header and index, then the frames), signature,
// information block and index, frames of every channel with resynchronisation, information
// records, seeks and key-frame steps. The channel opened follows the input's length, so that
// every channel is tried.
#include "FileMdv.h"
#include "FuzzTarget.h"
#include "PackedInput.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(larch_mdv) {
    std::string path = packedinput::Write("R20240305-151030-N-25-0F.264", data, size,
                                          packedinput::kMdvSecondPiece);
    if (path.empty())
        return 0;
    CFileMdv file;
    DriveRecFile(&file, path, static_cast<int>(size % 8));
    return 0;
}
