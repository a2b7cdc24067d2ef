/*
 * Builds GPS and G-sensor record payloads in each header form, and alongside each one the GpsInfo
 * or GSensorInfo a reader should produce from it. The kind and flags forms share a 20-byte GPS
 * block written by PutGpsData, which Expected mirrors. The fixed form has a layout of its own with
 * packed speed and direction words and positions in microdegrees. HeaderFormValue and GpsFormName
 * map each GpsForm to its header word and its label.
 */
#include "GrecRecords.h"

#include <algorithm>
#include <cmath>

#include "ByteReader.h"

namespace grecrec {

namespace {

// The fixed form has 48 bytes, with its data from byte 4 to byte 47.
constexpr size_t kFixedSize = 48;
constexpr size_t kKindGpsSize = 44;  // the 24 bytes of the record, padded as recorders do
constexpr size_t kKindGSensorSize = 16;
// The GPS block: status, speed unit, speed, the degree and minute bytes of both angles, both
// fractions, the direction and the two hemisphere letters.
constexpr size_t kGpsDataSize = 20;

// Rounds to a whole degree and folds 360 back to 0, so for example 359.6 is stored as 0.
uint16_t RoundedDegrees(double heading) {
    return static_cast<uint16_t>(std::lround(heading) % 360);
}

// The GPS data of the flags and kind records from its status byte on.
void PutGpsData(uint8_t* g, const GpsFix& fix, uint16_t speed, uint16_t direction) {
    // Block layout: 0 is the status ('A' valid, 'V' not), 1 the speed unit, 2-3 the speed, 4-7 the
    // degree and minute bytes, 8-15 the fractions, 16-17 the direction, 18-19 the hemispheres. For
    // an invalid fix the bytes from 4 on stay as the caller left them.
    g[0] = fix.valid ? 'A' : 'V';
    g[1] = GPS_SPEED_UNIT_KMH;
    StoreLE16(g + 2, speed);
    if (fix.valid) {
        const RecordAngle lat = ToRecordAngle(fix.latitude);
        const RecordAngle lon = ToRecordAngle(fix.longitude);
        g[4] = lat.degrees;
        g[5] = lat.minutes;
        g[6] = lon.degrees;
        g[7] = lon.minutes;
        StoreLE32(g + 8, lat.fraction);
        StoreLE32(g + 12, lon.fraction);
        StoreLE16(g + 16, direction);
        g[18] = fix.latitude < 0 ? 'S' : 'N';
        g[19] = fix.longitude < 0 ? 'W' : 'E';
    }
}

// For an invalid fix, direction and position stay zero, the same as the record bytes PutGpsData
// leaves untouched.
GpsInfo Expected(const GpsFix& fix, uint16_t speed, uint16_t direction) {
    GpsInfo e{};
    e.valid = fix.valid ? 1 : 0;
    e.speedUnit = GPS_SPEED_UNIT_KMH;
    e.speed = speed;
    if (fix.valid) {
        e.direction = direction;
        e.latitude = fix.latitude;
        e.longitude = fix.longitude;
    }
    return e;
}

}  // namespace

// The value written to header word 184; the final return is reached by no listed form.
uint32_t HeaderFormValue(GpsForm form) {
    switch (form) {
        case GpsForm::Fixed:
            return 4;
        case GpsForm::Kind:
            return 14;
        case GpsForm::KindAlt:
            return 27;
        case GpsForm::None:
            return 21;
        case GpsForm::FlagsA:
            return 1;
        case GpsForm::FlagsB:
            return 2;
    }
    return 0;
}

const char* GpsFormName(GpsForm form) {
    switch (form) {
        case GpsForm::Fixed:
            return "fixed";
        case GpsForm::Kind:
            return "kind";
        case GpsForm::KindAlt:
            return "kind27";
        case GpsForm::None:
            return "none";
        case GpsForm::FlagsA:
            return "flagsA";
        case GpsForm::FlagsB:
            return "flagsB";
    }
    return "?";
}

std::vector<GpsForm> AllGpsForms() {
    return {GpsForm::Fixed, GpsForm::Kind,   GpsForm::KindAlt,
            GpsForm::None,  GpsForm::FlagsA, GpsForm::FlagsB};
}

// The sign is dropped here, because the hemisphere letters carry it. For 51.5125 the result is
// degrees 51, minutes floor(0.5125*60)=30, and the rest 0.0125 degrees, which is 45 arc-seconds,
// giving a fraction of 450000000. The max() keeps floating-point rounding from making the rest
// negative.
RecordAngle ToRecordAngle(double value) {
    const double a = std::fabs(value);
    const double degrees = std::floor(a);
    const double rest = a - degrees;
    const double minutes = std::floor(rest * 60.0);
    const double below = std::max(0.0, rest - minutes / 60.0);
    RecordAngle r;
    r.degrees = static_cast<uint8_t>(degrees);
    r.minutes = static_cast<uint8_t>(minutes);
    r.fraction = static_cast<uint32_t>(std::llround(below * 3600.0 * 1e7));
    return r;
}

// Bits 0, 1 and 2 add 8, 4 and 12 bytes to a base of 12. Flags 0x7 give 36 and flags 0 give 12;
// the GPS bit 0x8 adds nothing.
uint32_t FlagsBGpsOffset(uint16_t flags) {
    return 12 + ((flags & 1) ? 8 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 12 : 0);
}

std::vector<uint8_t> MakeGpsRecord(GpsForm form, const GpsFix& fix, GpsInfo* expect,
                                   uint16_t flags) {
    std::vector<uint8_t> r;
    GpsInfo e{};
    switch (form) {
        case GpsForm::Fixed: {
            r.assign(kFixedSize, 0);
            // The speed is kept in tenths of km/h within 14 bits, so 72.34 km/h is stored as 723
            // and the reader is expected to give 7230 hundredths.
            const auto tenths = static_cast<uint32_t>(std::lround(fix.speedKmh * 10)) & 0x3FFF;
            const uint16_t direction = RoundedDegrees(fix.headingDeg);
            // The high bits of both words hold other recorder state.
            StoreLE32(r.data() + 4, 0xC0000000u | 0x8000u | tenths);
            StoreLE32(r.data() + 12, 0x00A00000u | 0x1000u | direction);
            if (fix.valid) {
                // The position is stored as signed microdegrees, longitude at 40 before latitude
                // at 44. For an invalid fix both stay zero, and so do the expected values.
                StoreLE32(
                    r.data() + 40,
                    static_cast<uint32_t>(static_cast<int32_t>(std::lround(fix.longitude * 1e6))));
                StoreLE32(
                    r.data() + 44,
                    static_cast<uint32_t>(static_cast<int32_t>(std::lround(fix.latitude * 1e6))));
            }
            e.valid = fix.valid ? 1 : 0;
            e.speedUnit = GPS_SPEED_UNIT_KMH;
            e.speed = static_cast<uint16_t>(tenths * 10);
            e.direction = direction;
            e.latitude = fix.valid ? fix.latitude : 0;
            e.longitude = fix.valid ? fix.longitude : 0;
            break;
        }
        case GpsForm::Kind:
        case GpsForm::KindAlt:
        case GpsForm::None: {
            // A kind record is a type word 1 and a length word 40, then the GPS block at 4, with
            // the rest zero. The heading is stored in hundredths modulo 36000, but a reader gives
            // whole degrees by truncating: 123.456 is stored as 12346 and read as 123.
            r.assign(kKindGpsSize, 0);
            StoreLE16(r.data(), 1);
            StoreLE16(r.data() + 2, 40);
            const auto speed = static_cast<uint16_t>(std::lround(fix.speedKmh * 100));
            const auto hundredths =
                static_cast<uint16_t>(std::lround(fix.headingDeg * 100) % 36000);
            PutGpsData(r.data() + 4, fix, speed, hundredths);
            e = Expected(fix, speed, static_cast<uint16_t>(hundredths / 100));
            break;
        }
        case GpsForm::FlagsA: {
            // 24 bytes: the flags word with the GPS bit set, the word 4, then the GPS block, with
            // direction in whole degrees.
            r.assign(4 + kGpsDataSize, 0);
            StoreLE16(r.data(), static_cast<uint16_t>(flags | kFlagsGps));
            StoreLE16(r.data() + 2, 4);
            const auto speed = static_cast<uint16_t>(std::lround(fix.speedKmh * 100));
            const uint16_t direction = RoundedDegrees(fix.headingDeg);
            PutGpsData(r.data() + 4, fix, speed, direction);
            e = Expected(fix, speed, direction);
            break;
        }
        case GpsForm::FlagsB: {
            const uint32_t offset = FlagsBGpsOffset(flags);
            // The prefix bytes are 0xEE and only the GPS block is zeroed before it is filled. The
            // length word holds the whole record size, 56 for flags 0x7.
            r.assign(offset + kGpsDataSize, 0xEE);
            StoreLE16(r.data(), static_cast<uint16_t>(flags | kFlagsGps));
            StoreLE16(r.data() + 2, static_cast<uint16_t>(r.size()));
            std::fill(r.begin() + offset, r.end(), 0);
            const auto units = static_cast<uint16_t>(std::lround(fix.speedKmh));
            const uint16_t direction = RoundedDegrees(fix.headingDeg);
            PutGpsData(r.data() + offset, fix, units, direction);
            // This form stores whole km/h, so the expected speed is scaled to hundredths: 72.6
            // km/h is stored as 73 and expected as 7300.
            e = Expected(fix, static_cast<uint16_t>(units * 100), direction);
            break;
        }
    }
    if (expect)
        *expect = e;
    return r;
}

// 16 bytes: type word 2, length word 6, then x, y and z as 16-bit two's-complement hundredths of
// g, with the rest zero.
std::vector<uint8_t> MakeGSensorRecord(const GSensorSample& sample, GSensorInfo* expect) {
    std::vector<uint8_t> r(kKindGSensorSize, 0);
    GSensorInfo e{};
    e.x = GSensorSample::Scaled(sample.x, 100);
    e.y = GSensorSample::Scaled(sample.y, 100);
    e.z = GSensorSample::Scaled(sample.z, 100);
    e.divisor = 100;
    StoreLE16(r.data(), 2);
    StoreLE16(r.data() + 2, 6);
    StoreLE16(r.data() + 4, static_cast<uint16_t>(e.x));
    StoreLE16(r.data() + 6, static_cast<uint16_t>(e.y));
    StoreLE16(r.data() + 8, static_cast<uint16_t>(e.z));
    if (expect)
        *expect = e;
    return r;
}

}  // namespace grecrec
