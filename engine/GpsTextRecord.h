#pragma once

#include <cstddef>
#include <cstdint>

#include "AVFileRecords.h"
#include "AVPlay.h"  // GpsTextRecord, the record's public form

// Where a GpsTextRecord keeps its parts. Each of its ten G-sensor entries is u32 0, u32 0,
// then i16 divisor, x, y and z; an entry the block did not have stays all zero.
constexpr size_t kGpsTextSentenceBytes = 256;
constexpr size_t kGpsTextGSensorOffset = 256;
constexpr size_t kGpsTextGSensorBytes = 16;
constexpr size_t kGpsTextMarkerOffset = 416;
static_assert(offsetof(GpsTextRecord, gsensor) == kGpsTextGSensorOffset);
static_assert(sizeof(GpsTextRecord::gsensor[0]) == kGpsTextGSensorBytes);
static_assert(offsetof(GpsTextRecord, marker) == kGpsTextMarkerOffset);

// Builds the record of the `length` bytes of a FrameInfoBlock. `seconds` is the block's
// wall-clock time (seconds since 1970). The sentence is empty without a GPS part or with a
// valid word of 0. Only entries wholly inside the block are taken; with the status bit set
// the block's last 28 bytes are its status part, not an entry.
void BuildGpsTextRecord(const uint8_t* block, uint32_t length, int64_t seconds,
                        GpsTextRecord* record);
