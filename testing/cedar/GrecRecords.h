#pragma once

// The recorders' GPS and G-sensor records in the forms a ".grec" header names (its word at
// 184), each with what a reader should make of it.

#include <cstdint>
#include <vector>

#include "AVFileRecords.h"
#include "GpsRoute.h"

namespace grecrec {

enum class GpsForm {
    Fixed,    // header form 4
    Kind,     // 14
    KindAlt,  // 27: the same records as 14
    None,     // 21: records the player does not read (written as kind records)
    FlagsA,   // any other form (written as 1), GPS data at offset 4
    FlagsB,   // any other form (written as 2), GPS data behind a prefix
};

uint32_t HeaderFormValue(GpsForm form);
const char* GpsFormName(GpsForm form);
std::vector<GpsForm> AllGpsForms();

// Flags of the flags records: bits 0 to 2 size the prefix of form B, bit 3 marks GPS data.
constexpr uint16_t kFlagsGps = 0x0008;

// Degrees as the records store them: degree and minute bytes, and the rest below the minute
// in 10^-7 seconds of arc.
struct RecordAngle {
    uint8_t degrees = 0;
    uint8_t minutes = 0;
    uint32_t fraction = 0;
};
RecordAngle ToRecordAngle(double value);

// A GPS fix in `form`; `expect` receives the GpsInfo a reader should give (its position is
// the fix's, to the record's precision). `flags` are the flags word of the flags records.
std::vector<uint8_t> MakeGpsRecord(GpsForm form, const GpsFix& fix, GpsInfo* expect,
                                   uint16_t flags = kFlagsGps | 0x7);
// A G-sensor sample as a kind record (hundredths of 1 g).
std::vector<uint8_t> MakeGSensorRecord(const GSensorSample& sample, GSensorInfo* expect);

// The offset of the GPS data in a flags-B record with these flags.
uint32_t FlagsBGpsOffset(uint16_t flags);

}  // namespace grecrec
