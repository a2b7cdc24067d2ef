// The record in front of an ".h264" video frame into an information block.
#include <cstring>
#include <vector>

#include "FuzzTarget.h"
#include "MapleInfoRecord.h"
#include "RecFileDriver.h"

KORVANE_FUZZ_TARGET(maple_info_record) {
    std::vector<uint8_t> record(data, data + size);
    FrameInfoBlock block;
    std::memset(&block, 0xA5, sizeof block);
    const uint32_t length = DecodeMapleRecord(record.data(), record.size(), &block);
    if (length > sizeof block)
        __builtin_trap();
    TouchBytes(&block, length, "DecodeMapleRecord");
    uint32_t distance = 0;
    MapleRecordBackDistance(record.data(), record.size(), &distance);
    return 0;
}
