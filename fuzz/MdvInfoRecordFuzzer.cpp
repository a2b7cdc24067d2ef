// The ".mdv" information records into an information block.
#include <cstring>
#include <vector>

#include "FuzzTarget.h"
#include "MdvInfoRecord.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(mdv_info_record) {
    std::vector<uint8_t> record(data, data + size);
    FrameInfoBlock block;
    // The fill pattern makes bytes the builder never set stand out from zeros.
    std::memset(&block, 0xA5, sizeof block);
    uint32_t length =
        BuildMdvInfoBlock(record.data(), static_cast<uint32_t>(record.size()), &block);
    // A length beyond the block means the builder claims more than it could have written.
    if (length > sizeof block)
        __builtin_trap();
    TouchBytes(&block, length, "BuildMdvInfoBlock");
    return 0;
}
