/*
 * Fills a fixed-size GpsTextRecord from a FrameInfoBlock. The record is zeroed first and its
 * marker set; then the flag word at the block's start decides which parts follow the fixed header.
 * The GPS part comes first, then the G-sensor entries, and with the status bit set the status part
 * takes the block's last bytes.
 */
#include "GpsTextRecord.h"

#include <cstring>

#include "ByteReader.h"
#include "GprmcSentence.h"

namespace {
constexpr uint32_t kPartsOffset = offsetof(FrameInfoBlock, parts);
}  // namespace

void BuildGpsTextRecord(const uint8_t* block, uint32_t length, int64_t seconds,
                        GpsTextRecord* record) {
    std::memset(record, 0, sizeof *record);
    std::memcpy(record->marker, "text end", 8);
    // A null block, or one too short to reach its parts, gives the zeroed record with only its
    // marker.
    if (!block || length < kPartsOffset)
        return;
    const uint16_t flags = LoadLE16(block);
    uint32_t next = kPartsOffset;
    if (flags & FRAMEINFO_GPS) {
        if (length >= next + sizeof(GpsInfo)) {
            GpsInfo gps;
            std::memcpy(&gps, block + next, sizeof gps);
            if (gps.valid != 0) {
                const std::string sentence = BuildGprmcSentence(gps, seconds);
                // A sentence that does not fit (a damaged position) is left out.
                if (sentence.size() < sizeof record->sentence)
                    std::memcpy(record->sentence, sentence.data(), sentence.size());
            }
        }
        // The GPS part's size is skipped even when the block was too short to hold it, so the
        // G-sensor entries are looked for after it.
        next += sizeof(GpsInfo);
    }
    if (flags & FRAMEINFO_GSENSOR) {
        uint32_t end = length;
        if (flags & FRAMEINFO_STATUS)
            end = end >= sizeof(StatusInfo) ? end - sizeof(StatusInfo) : 0;
        for (int k = 0; k < FRAMEINFO_MAX_GSENSOR; ++k) {
            const uint32_t at = next + static_cast<uint32_t>(k) * sizeof(GSensorInfo);
            if (at + sizeof(GSensorInfo) > end)
                break;
            GSensorInfo g;
            std::memcpy(&g, block + at, sizeof g);
            // An entry with a divisor of zero or less is skipped but keeps its index k, so record
            // entry k always matches block entry k.
            if (g.divisor <= 0)
                continue;
            uint8_t* e = record->gsensor[k];
            // Bytes 0..7 of each entry stay zero from the memset.
            StoreLE16(e + 8, static_cast<uint16_t>(g.divisor));
            StoreLE16(e + 10, static_cast<uint16_t>(g.x));
            StoreLE16(e + 12, static_cast<uint16_t>(g.y));
            StoreLE16(e + 14, static_cast<uint16_t>(g.z));
        }
    }
}
