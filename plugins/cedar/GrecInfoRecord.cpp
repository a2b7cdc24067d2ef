/*
 * Decodes one information chunk payload into a FrameInfoBlock, choosing the layout by the header's
 * record form. The layouts are a fixed 48-byte record, a kind-tagged record holding GPS or
 * G-sensor data, and a flags record whose GPS data sits behind optional parts. The block is zeroed
 * first. The result is the number of block bytes filled, or 0 when the payload is too short or
 * nothing was decoded. The kind and flags layouts share DecodeGpsData and differ only in speed
 * scale, direction divisor and fraction sign.
 */
#include "GrecInfoRecord.h"

#include <cstring>

#include "ByteReader.h"
#include "RecordDegrees.h"

namespace {

// The GPS data of the flags and kind records, from the status byte on.
constexpr uint32_t kGpsDataSize = 20;
constexpr uint32_t kFixedRecordSize = 48;
constexpr uint32_t kKindGpsSize = 44;
constexpr uint32_t kKindGSensorSize = 10;
constexpr uint32_t kFlagsHeaderSize = 4;
constexpr uint16_t kFlagsAGpsOffset = 4;

// How one record form stores the GPS data's speed, direction and fractions.
struct GpsDataForm {
    uint16_t speedScale;  // to hundredths
    // The raw direction word is divided by this.
    uint16_t directionDivisor;
    // Whether the 32-bit fractions are read as signed.
    bool signedFraction;
};

double Fraction(const uint8_t* p, bool isSigned) {
    const uint32_t raw = LoadLE32(p);
    // When signed, the same four bytes are read as int32, so 0xFFFFFFFF gives -1 instead of
    // 4294967295.
    return isSigned ? static_cast<double>(static_cast<int32_t>(raw)) : static_cast<double>(raw);
}

uint32_t PutGps(const GpsInfo& gps, FrameInfoBlock* block) {
    block->flags = FRAMEINFO_GPS;
    std::memcpy(block->parts, &gps, sizeof(gps));
    // The filled size is four bytes plus the GpsInfo copied into parts; the G-sensor case uses the
    // same count.
    return 4 + sizeof(gps);
}

uint32_t DecodeGpsData(const uint8_t* g, const GpsDataForm& form, FrameInfoBlock* block) {
    GpsInfo gps{};
    // Only status 'A' fills position and direction; speed and unit are taken either way. The
    // hemisphere flag is true when its byte is not 'N' or 'E'.
    if (g[0] == 'A') {
        gps.valid = 1;
        gps.latitude =
            RecordDegrees(g[4], g[5], Fraction(g + 8, form.signedFraction), g[18] != 'N');
        gps.longitude =
            RecordDegrees(g[6], g[7], Fraction(g + 12, form.signedFraction), g[19] != 'E');
        gps.direction = static_cast<uint16_t>(LoadLE16(g + 16) / form.directionDivisor);
    }
    gps.speedUnit = static_cast<int8_t>(g[1]);
    // e.g. a raw speed of 123 with scale 100 gives 12300; the product is cut to 16 bits.
    gps.speed = static_cast<uint16_t>(LoadLE16(g + 2) * form.speedScale);
    return PutGps(gps, block);
}

uint32_t DecodeFixed(const uint8_t* r, uint32_t length, FrameInfoBlock* block) {
    if (length < kFixedRecordSize)
        return 0;
    GpsInfo gps{};
    const auto longitude = static_cast<int32_t>(LoadLE32(r + 40));
    const auto latitude = static_cast<int32_t>(LoadLE32(r + 44));
    // Both words zero means invalid; each is divided by a million, so 12345678 gives 12.345678.
    gps.valid = (longitude != 0 || latitude != 0) ? 1 : 0;
    gps.longitude = longitude / 1e6;
    gps.latitude = latitude / 1e6;
    // Only the low 14 bits are used, times 10: 0x4064 keeps 100 and gives 1000.
    gps.speed = static_cast<uint16_t>((LoadLE32(r + 4) & 0x3FFF) * 10);
    gps.direction = static_cast<uint16_t>(LoadLE32(r + 12) & 0x1FF);
    gps.speedUnit = GPS_SPEED_UNIT_KMH;
    return PutGps(gps, block);
}

uint32_t DecodeKind(const uint8_t* r, uint32_t length, FrameInfoBlock* block) {
    if (length < 2)
        return 0;
    const uint16_t kind = LoadLE16(r);
    // The kind record's GPS data starts 4 bytes in, with its direction divided by 100.
    if (kind == kGrecKindGps && length >= kKindGpsSize)
        return DecodeGpsData(r + 4, GpsDataForm{1, 100, true}, block);
    if (kind == kGrecKindGSensor && length >= kKindGSensorSize) {
        GSensorInfo g{};
        g.x = static_cast<int16_t>(LoadLE16(r + 4));
        g.y = static_cast<int16_t>(LoadLE16(r + 6));
        g.z = static_cast<int16_t>(LoadLE16(r + 8));
        g.divisor = kGrecGSensorDivisor;
        block->flags = FRAMEINFO_GSENSOR;
        std::memcpy(block->parts, &g, sizeof(g));
        return 4 + sizeof(g);
    }
    return 0;
}

uint32_t DecodeFlags(const uint8_t* r, uint32_t length, FrameInfoBlock* block) {
    if (length < kFlagsHeaderSize)
        return 0;
    const uint16_t flags = LoadLE16(r);
    // Without the GPS flag nothing is decoded, and the block stays zeroed.
    if (!(flags & kGrecFlagGps))
        return 0;
    // Form A is marked by the word at offset 2 equal to 4, with the GPS data right behind it.
    // Otherwise the data starts at 12 plus the optional parts; flag bits 0x1 and 0x4 give 12 + 8 +
    // 12 = 32.
    const bool formA = LoadLE16(r + 2) == kFlagsAGpsOffset;
    uint32_t offset = kFlagsAGpsOffset;
    if (!formA) {
        offset = 12;
        if (flags & 0x1)
            offset += 8;
        if (flags & 0x2)
            offset += 4;
        if (flags & 0x4)
            offset += 12;
    }
    // Checked without adding, so the sum cannot wrap; all 20 GPS bytes must lie inside the
    // payload.
    if (length < offset || length - offset < kGpsDataSize)
        return 0;
    // Form A keeps speed as stored with signed fractions; the other form multiplies speed by 100
    // and reads fractions unsigned.
    const GpsDataForm form = formA ? GpsDataForm{1, 1, true} : GpsDataForm{100, 1, false};
    return DecodeGpsData(r + offset, form, block);
}

}  // namespace

uint32_t DecodeGrecInfo(uint32_t form, const uint8_t* payload, uint32_t length,
                        FrameInfoBlock* block) {
    // Zeroing comes before any check, so a failed decode leaves the flags at 0.
    std::memset(block, 0, sizeof(*block));
    if (!payload)
        return 0;
    switch (form) {
        case kGrecFormFixed:
            return DecodeFixed(payload, length, block);
        case kGrecFormKind:
        case kGrecFormKindAlt:
            return DecodeKind(payload, length, block);
        case kGrecFormNone:
            return 0;
        default:
            // Every form number not named above is decoded as a flags record.
            return DecodeFlags(payload, length, block);
    }
}
