#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BirchFormat.h"
#include "ReadOnlyFile.h"

// The state of one open container file. The file is only ever opened read-only; a file that
// needs repair is indexed in memory and the repaired header is kept here, never written back.
struct BirchHandle {
    std::string path;
    uint8_t signature[kBirchSignatureSize] = {};
    uint8_t head[kBirchHeadSize] = {};  // the raw file information
    BirchFileInfo info;                 // its fields, as handed to the caller

    // Key-frame and status entries, in file order.
    std::vector<BirchPacketHeader> index;

    ReadOnlyFile file;
    int64_t realSize = 0;  // the file's size when it was opened
    // No packet may reach past this: the real size, or the stored total size of a properly
    // closed recording when that is smaller.
    int64_t limit = 0;

    size_t cursor = 0;     // the index entry after the last key or status packet read
    int64_t position = 0;  // where the next sequential read starts

    int64_t headOffset = -1;
    uint32_t headLength = 0;
    int64_t indexOffset = -1;
    uint32_t indexLength = 0;
    int64_t dataOffset = -1;
    uint32_t dataLength = 0;

    bool rebuilt = false;  // the index and header come from a scan of the packets
};
