#pragma once

#include <cstdint>

#include "AVFileRecords.h"

// The recorders' GPS and G-sensor records (the payload of a type-3 packet) turned into the
// information block the engine reads, and the status codes of status packets turned into
// event flags.

constexpr uint16_t kBirchRecordGps = 1;
constexpr uint16_t kBirchRecordGSensor = 2;
// Only this much of a type-3 payload is looked at.
constexpr uint32_t kBirchInfoRecordMax = 256;

// Builds the block from `payload` into `block`; returns the block's length (4 plus its part).
// Bytes a short payload lacks read as zero.
uint32_t BuildBirchInfoBlock(const uint8_t* payload, uint32_t length, FrameInfoBlock* block);

// Event flag bits of one status code (0 for a code that means none).
int32_t BirchStatusEventBits(uint8_t code);
