#pragma once

// The parts of one information block (FrameInfoBlock) taken apart with the block's real
// length: a part is only read when the bytes that were delivered cover it wholly. Used by
// the readers of delivered blocks outside the engine (the GPS export and its workbook rows).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AVFileRecords.h"

struct FrameInfoParts {
    uint16_t flags = 0;
    bool hasGps = false;  // flag bit 0 and the whole GpsInfo delivered
    GpsInfo gps{};
    int gsensorCount = 0;  // entries wholly inside the block (flag bit 1), at most ten
    GSensorInfo gsensor[FRAMEINFO_MAX_GSENSOR]{};
};

// Takes apart the `length` bytes at `block`. The G-sensor entries follow the GPS part's room
// (whether or not it was delivered); with the status bit set the block's last
// sizeof(StatusInfo) bytes are its status part and hold no entry.
inline FrameInfoParts DecodeFrameInfoParts(const void* block, uint32_t length) {
    FrameInfoParts parts;
    const auto* bytes = static_cast<const uint8_t*>(block);
    constexpr uint32_t kHeader = offsetof(FrameInfoBlock, parts);
    if (!bytes || length < kHeader)
        return parts;
    parts.flags = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    uint32_t next = kHeader;
    if (parts.flags & FRAMEINFO_GPS) {
        if (length - next >= sizeof(GpsInfo)) {
            std::memcpy(&parts.gps, bytes + next, sizeof(GpsInfo));
            parts.hasGps = true;
        }
        next += sizeof(GpsInfo);
    }
    if (parts.flags & FRAMEINFO_GSENSOR) {
        uint32_t end = length;
        if (parts.flags & FRAMEINFO_STATUS)
            end = end >= sizeof(StatusInfo) ? end - sizeof(StatusInfo) : 0;
        while (parts.gsensorCount < FRAMEINFO_MAX_GSENSOR && next <= end &&
               end - next >= sizeof(GSensorInfo)) {
            std::memcpy(&parts.gsensor[parts.gsensorCount++], bytes + next, sizeof(GSensorInfo));
            next += sizeof(GSensorInfo);
        }
    }
    return parts;
}
