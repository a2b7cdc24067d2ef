/*
 * Turns the payload of a type-3 packet into the frame information block the engine reads, and maps
 * a status code to event flag bits. BuildBirchInfoBlock copies the payload into a zeroed local
 * record, reads the kind at offset 0 and the record length at offset 2, and fills a GPS or
 * G-sensor part from fixed offsets. BirchStatusEventBits looks the code up in a range table and
 * returns the bit of the first range that contains it.
 */
#include "BirchInfoRecord.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "RecordDegrees.h"

uint32_t BuildBirchInfoBlock(const uint8_t* payload, uint32_t length, FrameInfoBlock* block) {
    // Zeroed first, so every fixed offset read below yields 0 where the payload is short, and no
    // read goes past the payload.
    uint8_t r[kBirchInfoRecordMax] = {};
    if (payload)
        std::memcpy(r, payload, std::min(length, kBirchInfoRecordMax));
    std::memset(block, 0, sizeof(*block));
    // The 4 bytes counted for the flags word: an unknown kind, or a record shorter than its kind
    // needs, returns just 4 with flags 0.
    uint32_t size = 4;
    const uint16_t kind = LoadLE16(r);
    const uint16_t recordLength = LoadLE16(r + 2);
    if (kind == kBirchRecordGps && recordLength >= 40) {
        GpsInfo gps{};
        // Position and direction are filled only when byte 4 is 'A'. Speed and its unit are set
        // either way.
        if (r[4] == 'A') {
            gps.valid = 1;
            gps.longitude =
                RecordDegrees(r[10], r[11], static_cast<int32_t>(LoadLE32(r + 16)), r[23] != 'E');
            gps.latitude =
                RecordDegrees(r[8], r[9], static_cast<int32_t>(LoadLE32(r + 12)), r[22] != 'N');
            gps.direction = LoadLE16(r + 20);
        }
        gps.speedUnit = static_cast<int8_t>(r[5]);
        gps.speed = LoadLE16(r + 6);
        block->flags = FRAMEINFO_GPS;
        std::memcpy(block->parts, &gps, sizeof(gps));
        size += sizeof(gps);
    } else if (kind == kBirchRecordGSensor && recordLength >= 6) {
        GSensorInfo g{};
        g.x = static_cast<int16_t>(LoadLE16(r + 4));
        g.y = static_cast<int16_t>(LoadLE16(r + 6));
        g.z = static_cast<int16_t>(LoadLE16(r + 8));
        block->flags = FRAMEINFO_GSENSOR;
        std::memcpy(block->parts, &g, sizeof(g));
        size += sizeof(g);
    }
    return size;
}

int32_t BirchStatusEventBits(uint8_t code) {
    struct Range {
        uint8_t from, to;
        int32_t bit;
    };
    static const Range kRanges[] = {
        {1, 1, 0x2},    {32, 36, 0x20},  {40, 42, 0x4},   {44, 44, 0x10},
        {45, 45, 0x8},  {48, 49, 0x40},  {53, 56, 0x200}, {60, 69, 0x400},
        {70, 79, 0x80}, {80, 89, 0x800}, {90, 99, 0x100},
    };
    // The first range that contains the code wins. For example, code 33 lies in 32–36 and gives
    // 0x20, and code 2 is in no range and gives 0.
    for (const Range& range : kRanges)
        if (code >= range.from && code <= range.to)
            return range.bit;
    return 0;
}
