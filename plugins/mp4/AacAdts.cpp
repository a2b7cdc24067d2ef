/*
 * Turns an MP4 track's AAC description into ADTS header fields and writes the 7-byte header. A
 * decoder configuration record is read bit by bit, or a configuration is built from a rate and
 * channel count, and BuildAdtsHeader uses the result for each frame.
 */
#include "AacAdts.h"

namespace {

// Indexed by the ADTS sampling-rate index; parsing and AacConfigFromFormat both look rates up here
// by exact value.
constexpr int kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                            22050, 16000, 12000, 11025, 8000,  7350};

class BitReader {
public:
    // Bits are read most significant first; a null buffer gives zero bits, so every read fails.
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(data ? size * 8 : 0) {}
    bool ok() const { return m_ok; }
    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Running out sets a failure flag that stays set and yields 0, so callers can read on
            // and check ok() once at the end.
            if (m_pos >= m_bits) {
                m_ok = false;
                return 0;
            }
            value = (value << 1) | ((m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1);
            ++m_pos;
        }
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
    bool m_ok = true;
};

int ReadObjectType(BitReader* bits) {
    int type = static_cast<int>(bits->Read(5));
    // An escape value: the real type is 32 plus the next six bits.
    if (type == 31)
        type = 32 + static_cast<int>(bits->Read(6));
    return type;
}

// Rate index of a rate; an explicit rate (index 15) must be one of the table's.
int ReadRateIndex(BitReader* bits, int* rate) {
    int index = static_cast<int>(bits->Read(4));
    if (index == 15) {
        int explicitRate = static_cast<int>(bits->Read(24));
        // An explicit rate that is not in the table leaves index 15, which the check below
        // rejects.
        for (int i = 0; i < 13; ++i) {
            if (kRates[i] == explicitRate)
                index = i;
        }
    }
    if (index > 12)
        return -1;
    *rate = kRates[index];
    return index;
}

}  // namespace

bool ParseAudioSpecificConfig(const uint8_t* data, size_t size, AacConfig* config) {
    BitReader bits(data, size);
    int objectType = ReadObjectType(&bits);
    int rate = 0;
    int rateIndex = ReadRateIndex(&bits, &rate);
    int channelConfig = static_cast<int>(bits.Read(4));
    if (objectType == 5 || objectType == 29) {
        // SBR / PS: the extension rate, then the core coder.
        int extensionRate = 0;
        // The extension rate is read only to step past it; the core rate read earlier stays in the
        // result.
        ReadRateIndex(&bits, &extensionRate);
        objectType = ReadObjectType(&bits);
    }
    // One check covers every read: a short record, an unknown rate or a type ADTS cannot name all
    // fail here, and config is left untouched.
    if (!bits.ok() || rateIndex < 0 || objectType < 1 || objectType > 4)
        return false;
    config->objectType = objectType;
    config->rateIndex = rateIndex;
    config->channelConfig = channelConfig;
    config->sampleRate = rate;
    return true;
}

bool AacConfigFromFormat(int sampleRate, int channels, AacConfig* config) {
    if (channels < 1 || channels > 8 || channels == 7)
        return false;
    for (int i = 0; i < 13; ++i) {
        if (kRates[i] == sampleRate) {
            config->objectType = 2;
            config->rateIndex = i;
            config->channelConfig = channels == 8 ? 7 : channels;
            config->sampleRate = sampleRate;
            return true;
        }
    }
    return false;
}

bool BuildAdtsHeader(const AacConfig& config, size_t payloadSize, uint8_t header[7]) {
    if (payloadSize > kAdtsMaxFrame - kAdtsHeaderSize)
        return false;
    const unsigned length = static_cast<unsigned>(payloadSize + kAdtsHeaderSize);
    const unsigned profile = static_cast<unsigned>(config.objectType - 1) & 3;
    const unsigned rate = static_cast<unsigned>(config.rateIndex) & 0x0F;
    const unsigned channels = static_cast<unsigned>(config.channelConfig) & 7;
    header[0] = 0xFF;
    header[1] = 0xF1;  // MPEG-4, no CRC
    // Worked example: LC (type 2) gives profile 1; rate index 4 with 2 channels gives
    // (1<<6)|(4<<2)|0 = 0x50. A 100-byte payload makes length 107, spread over bytes 3 to 5: byte
    // 4 = 107>>3 = 13, and byte 5 = (3<<5)|0x1F = 0x7F.
    header[2] = static_cast<uint8_t>((profile << 6) | (rate << 2) | (channels >> 2));
    header[3] = static_cast<uint8_t>(((channels & 3) << 6) | (length >> 11));
    header[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
    header[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
    header[6] = 0xFC;  // buffer fullness "variable", one raw data block
    return true;
}
