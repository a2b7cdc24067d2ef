#pragma once

#include <cstdint>

#include "AVFileRecords.h"

// The recorders' GPS and G-sensor records carried by ".grec" information chunks. The header
// names one record form for the whole file:
//   4      a fixed record: speed, direction and the position in millionths of a degree;
//   14, 27 a kind record: GPS (kind 1) or G-sensor (kind 2) samples;
//   21     no record the player reads;
//   other  a flags record: the GPS data at the offset in its second word when that is 4
//          ("A"), else behind a prefix whose size its flag bits give ("B").
constexpr uint32_t kGrecFormFixed = 4;
constexpr uint32_t kGrecFormKind = 14;
constexpr uint32_t kGrecFormKindAlt = 27;
constexpr uint32_t kGrecFormNone = 21;

// Kinds of the kind record.
constexpr uint16_t kGrecKindGps = 1;
constexpr uint16_t kGrecKindGSensor = 2;
// Flag of the flags records: a GPS part is present.
constexpr uint16_t kGrecFlagGps = 0x0008;
// G-sensor samples of the kind record are in hundredths of 1 g.
constexpr int16_t kGrecGSensorDivisor = 100;

// Decodes `payload` (`length` bytes) by `form` into `block`; returns the block's length (4
// plus its part), or 0 when the record holds nothing to deliver. Every field is read only
// when the payload holds it.
uint32_t DecodeGrecInfo(uint32_t form, const uint8_t* payload, uint32_t length,
                        FrameInfoBlock* block);
