// The container's GPS and G-sensor records into an information block, and the status codes.
#include <cstring>

#include "BirchInfoRecord.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(birch_info_record) {
    FrameInfoBlock block;
    std::memset(&block, 0xA5, sizeof block);
    uint32_t length = BuildBirchInfoBlock(data, static_cast<uint32_t>(size), &block);
    if (length > sizeof block)
        __builtin_trap();
    TouchBytes(&block, length, "BuildBirchInfoBlock");
    volatile int32_t bits = size ? BirchStatusEventBits(data[0]) : 0;
    (void)bits;
    return 0;
}
