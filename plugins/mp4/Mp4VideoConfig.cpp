/*
 * Parses "avcC" and "hvcC" decoder configuration records into a length size and parameter sets,
 * each behind a start code. Both parsers read through one ByteReader and pass it to AppendSet for
 * each set. A record cut short fails the whole parse, and config is written only at the end, so it
 * then keeps its values.
 */
#include "Mp4VideoConfig.h"

#include "ByteReader.h"

namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

bool AppendSet(ByteReader* reader, std::vector<uint8_t>* out) {
    // Each set is a 16-bit big-endian length followed by that many bytes.
    uint16_t length = reader->be16();
    if (!reader->ok() || !reader->has(length))
        return false;
    if (length == 0)
        return true;
    // A set past the cap is skipped, not copied, but still consumed so the following sets stay
    // aligned; with 65530 bytes held, a 10-byte set would reach 65544 and is dropped.
    if (out->size() + 4 + length > kMaxParameterSetBytes)
        return reader->skip(length);
    out->insert(out->end(), kStartCode, kStartCode + 4);
    out->insert(out->end(), reader->cur(), reader->cur() + length);
    return reader->skip(length);
}

}  // namespace

bool ParseAvcConfig(const uint8_t* data, size_t size, Mp4VideoConfig* config) {
    ByteReader reader(data, size);
    if (reader.u8() != 1 || !reader.skip(3))
        return false;
    // The low two bits hold the length size minus one, so 0xFF gives 4 bytes.
    int lengthSize = (reader.u8() & 0x03) + 1;
    // Only the low five bits count sequence parameter sets.
    int spsCount = reader.u8() & 0x1F;
    if (!reader.ok())
        return false;
    std::vector<uint8_t> sets;
    for (int i = 0; i < spsCount; ++i) {
        if (!AppendSet(&reader, &sets))
            return false;
    }
    int ppsCount = reader.u8();
    if (!reader.ok())
        return false;
    for (int i = 0; i < ppsCount; ++i) {
        if (!AppendSet(&reader, &sets))
            return false;
    }
    config->lengthSize = lengthSize;
    config->parameterSets = std::move(sets);
    return true;
}

bool ParseHevcConfig(const uint8_t* data, size_t size, Mp4VideoConfig* config) {
    ByteReader reader(data, size);
    // Version, profile, tier and level fields, then the length size in byte 21.
    if (!reader.skip(21))
        return false;
    int lengthSize = (reader.u8() & 0x03) + 1;
    int arrays = reader.u8();
    if (!reader.ok())
        return false;
    // Collected per type so that the video parameter set comes first whatever the order.
    std::vector<uint8_t> byType[3];
    for (int a = 0; a < arrays; ++a) {
        // Types 32 to 34 are the video, sequence and picture sets, stored in byType slots 0 to 2.
        int type = reader.u8() & 0x3F;
        int count = reader.be16();
        if (!reader.ok())
            return false;
        for (int i = 0; i < count; ++i) {
            if (type >= 32 && type <= 34) {
                if (!AppendSet(&reader, &byType[type - 32]))
                    return false;
            } else {
                // Sets of other types are stepped over by their length.
                uint16_t length = reader.be16();
                if (!reader.skip(length))
                    return false;
            }
        }
    }
    std::vector<uint8_t> sets;
    for (const auto& part : byType) {
        // A type whose sets would pass the cap is left out whole, while a later, smaller type may
        // still fit.
        if (sets.size() + part.size() <= kMaxParameterSetBytes)
            sets.insert(sets.end(), part.begin(), part.end());
    }
    config->lengthSize = lengthSize;
    config->parameterSets = std::move(sets);
    return true;
}
