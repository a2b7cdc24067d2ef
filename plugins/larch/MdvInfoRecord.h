#pragma once

// The information records of ".mdv" recordings (the payload of a "b..b" frame) turned into
// the information block the engine reads. A record is a u16 flags word (bit 0 GPS, bit 1
// G-sensor), the u16 offset of its data within the payload, and the data: a GPS fix (20
// bytes) or three 16-bit G-sensor values in hundredths of 1 g.

#include <cstdint>

#include "AVFileRecords.h"

constexpr uint16_t kMdvRecordGps = 0x0001;
constexpr uint16_t kMdvRecordGSensor = 0x0002;
constexpr uint32_t kMdvGpsDataSize = 20;
constexpr uint32_t kMdvGSensorDataSize = 6;

// Builds the block from `payload` into `block` and returns its length (4 plus its part).
// A part whose data does not lie inside the payload is left out. The layout places nothing
// behind a GPS fix, so G-sensor values are read only from records without one.
uint32_t BuildMdvInfoBlock(const uint8_t* payload, uint32_t length, FrameInfoBlock* block);
