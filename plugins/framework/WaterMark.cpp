/*
 * Hides a three-byte tag in the last four bytes of a frame by adding the frame's length minus four
 * to it; the check subtracts that offset again and compares the tag bytes.
 */
#include "WaterMark.h"

#include "AVFileApi.h"
#include "ByteReader.h"

int CheckRecorderWaterMark(const uint8_t* data, uint32_t length) {
    if (!data || length < 4)
        return 1;
    // For a 100-byte frame the stamp stores the tag word plus 96, so only the same length recovers
    // the tag.
    uint32_t value = LoadLE32(data + length - 4) - (length - 4);
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    for (int i = 0; i < 3; ++i) {
        if (bytes[i] == 0 || bytes[i] != AVFILE_WATERMARK_TAG[i])
            return 1;
    }
    return 0;
}

bool StampRecorderWaterMark(uint8_t* data, uint32_t length) {
    if (!data || length < 4)
        return false;
    uint8_t tag[4] = {AVFILE_WATERMARK_TAG[0], AVFILE_WATERMARK_TAG[1], AVFILE_WATERMARK_TAG[2], 0};
    StoreLE32(data + length - 4, LoadLE32(tag) + (length - 4));
    return true;
}
