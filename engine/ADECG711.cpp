/*
 * Expands each G.711 byte into one 16-bit sample through the µ-law or A-law table chosen by the
 * kind.
 */
#include "ADECG711.h"

#include "AVFileRecords.h"
#include "ByteReader.h"
#include "G711.h"

int CADECG711::Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) {
    if (!samples)
        return 0;
    *samples = 0;
    if (m_kind != AVAUDIO_G711U && m_kind != AVAUDIO_G711A)
        return 0;
    // The count must fit the 16-bit sample count.
    if (!input || !output || length == 0 || length > 0xFFFF)
        return 0;
    const auto& table = m_kind == AVAUDIO_G711U ? kG711MuLawToLinear : kG711ALawToLinear;
    for (uint32_t i = 0; i < length; ++i)
        StoreLE16(output + 2 * i, static_cast<uint16_t>(table[input[i]]));
    *samples = static_cast<uint16_t>(length);
    // The return value equals the sample count: a 100-byte frame gives 100 samples in 200 bytes.
    return static_cast<int>(length);
}
