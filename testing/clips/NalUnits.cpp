/*
 * Finds NAL units in Annex-B bytes and reads their types. SplitAnnexB locates start codes and
 * sizes each unit up to the next one, NalTypesOf applies NalType to each non-empty unit, and
 * IsKeyNalType classifies the types.
 */
#include "NalUnits.h"

std::vector<NalUnit> SplitAnnexB(const uint8_t* data, size_t size) {
    std::vector<NalUnit> units;
    size_t i = 0;
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            NalUnit nal;
            // A zero just before 00 00 01 makes it a 4-byte start code: for 00 00 00 01 at offset
            // 0, startCodeOffset is 0 and offset is 4. Bytes before the first start code belong to
            // no unit.
            bool longCode = i > 0 && data[i - 1] == 0;
            nal.startCodeOffset = longCode ? i - 1 : i;
            nal.startCodeLength = longCode ? 4 : 3;
            nal.offset = i + 3;
            if (!units.empty()) {
                NalUnit& prev = units.back();
                prev.size = nal.startCodeOffset - prev.offset;
            }
            units.push_back(nal);
            i += 3;
        } else {
            ++i;
        }
    }
    if (!units.empty())
        units.back().size = size - units.back().offset;
    return units;
}

std::vector<int> NalTypesOf(VideoCodec codec, const uint8_t* data, size_t size) {
    std::vector<int> types;
    for (const NalUnit& nal : SplitAnnexB(data, size)) {
        if (nal.size > 0)
            types.push_back(NalType(codec, data + nal.offset));
    }
    return types;
}

int NalType(VideoCodec codec, const uint8_t* p) {
    return codec == VideoCodec::H264 ? (p[0] & 0x1F) : ((p[0] >> 1) & 0x3F);
}

bool IsKeyNalType(VideoCodec codec, int type) {
    if (codec == VideoCodec::H264)
        return type == 5 || type == 7 || type == 8;
    return (type >= 16 && type <= 21) || (type >= 32 && type <= 34);
}
