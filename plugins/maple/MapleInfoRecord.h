#pragma once

// The record a ".h264" recorder puts in front of every video frame: a GPS fix, a G-sensor
// sample and the distance back to the previous key-frame chunk.

#include <cstddef>
#include <cstdint>

#include "AVFileRecords.h"

// Offsets within the record.
constexpr size_t kMapleRecGpsStatus = 8;  // 'A' for a fix
constexpr size_t kMapleRecSpeedUnit = 9;  // i8
constexpr size_t kMapleRecSpeed = 10;     // u16, hundredths of the unit
constexpr size_t kMapleRecLatDegrees = 12;
constexpr size_t kMapleRecLatMinutes = 13;
constexpr size_t kMapleRecLonDegrees = 14;
constexpr size_t kMapleRecLonMinutes = 15;
constexpr size_t kMapleRecLatFraction = 16;  // u32, fraction of a minute as decimal digits
constexpr size_t kMapleRecLonFraction = 20;
constexpr size_t kMapleRecDirection = 24;  // u16, degrees x 100
constexpr size_t kMapleRecSouth = 26;      // 'S'
constexpr size_t kMapleRecWest = 27;       // 'W'
constexpr size_t kMapleRecFractionDigits = 28;
constexpr size_t kMapleRecBackDistance = 32;  // u32; 0 at the first key frame
constexpr size_t kMapleRecGSensor = 40;       // i8 x, y, z
constexpr size_t kMapleRecGSensorPresent = 43;
// A shorter record is not read at all.
constexpr size_t kMapleRecordSize = 44;

// The fraction of a minute that `digits` stands for when written behind "0." with at least
// `count` digits (4, 5 or 6; any other count: as many digits as the number has).
double MapleMinuteFraction(uint32_t digits, uint8_t count);

// Decodes the record into `block`: always a GPS part (valid only for status 'A'), and one
// G-sensor entry when the record says it has one. Returns the block's length (48 or 72), or
// 0 (block untouched) for a record shorter than kMapleRecordSize.
uint32_t DecodeMapleRecord(const uint8_t* record, size_t size, FrameInfoBlock* block);

// The record's back distance; false for a record too short to hold one.
bool MapleRecordBackDistance(const uint8_t* record, size_t size, uint32_t* distance);
