/*
 * Rewrites one sample of length-prefixed NAL units into start-code form. Configure must run first,
 * because Convert reads the codec and the length size it stores. Convert makes three passes over
 * the same sample: it records each unit's offset and size in m_units, checks all of them for a key
 * slice, and then writes the output. On a key frame the stored parameter sets go first and a
 * leading SEI or delimiter is left out.
 */
#include "Mp4SampleConverter.h"

namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

}  // namespace

void Mp4SampleConverter::Configure(bool hevc, const Mp4VideoConfig& config) {
    m_hevc = hevc;
    m_config = config;
    // Falling back to 4 keeps every length field in Convert between 1 and 4 bytes.
    if (m_config.lengthSize < 1 || m_config.lengthSize > 4)
        m_config.lengthSize = 4;
}

int Mp4SampleConverter::TypeOf(uint8_t header) const {
    // HEVC keeps the type in bits 1 to 6 of the first header byte, H.264 in the low five bits;
    // HEVC header 0x26 gives 19, a key slice.
    return m_hevc ? (header >> 1) & 0x3F : header & 0x1F;
}

bool Mp4SampleConverter::IsKeySlice(int type) const {
    return m_hevc ? type >= 16 && type <= 21 : type == 5;
}

bool Mp4SampleConverter::IsLeadingExtra(int type) const {
    // SEI and access unit delimiter (HEVC: prefix SEI and delimiter).
    return m_hevc ? type == 39 || type == 35 : type == 6 || type == 9;
}

bool Mp4SampleConverter::Convert(const uint8_t* sample, size_t size, std::vector<uint8_t>* out,
                                 Result* result) {
    Result r;
    out->clear();
    m_units.clear();
    const size_t lengthSize = static_cast<size_t>(m_config.lengthSize);
    size_t pos = 0;
    while (sample && pos < size) {
        if (size - pos < lengthSize) {
            r.truncated = true;
            break;
        }
        size_t length = 0;
        for (size_t i = 0; i < lengthSize; ++i)
            length = (length << 8) | sample[pos + i];
        pos += lengthSize;
        // With 4-byte fields and a 10-byte sample, a field holding 7 leaves only 6 bytes, so the
        // sample is marked truncated.
        if (length > size - pos) {
            r.truncated = true;
            break;
        }
        // Zero-length units are skipped.
        if (length > 0)
            m_units.push_back(Unit{pos, length});
        pos += length;
    }
    for (const Unit& u : m_units)
        r.key = r.key || IsKeySlice(TypeOf(sample[u.offset]));

    size_t first = 0;
    if (r.key) {
        out->assign(m_config.parameterSets.begin(), m_config.parameterSets.end());
        if (!m_units.empty() && IsLeadingExtra(TypeOf(sample[m_units[0].offset]))) {
            r.dropped = sample + m_units[0].offset;
            r.droppedSize = m_units[0].size;
            first = 1;
        }
    }
    for (size_t i = first; i < m_units.size(); ++i) {
        out->insert(out->end(), kStartCode, kStartCode + 4);
        out->insert(out->end(), sample + m_units[i].offset,
                    sample + m_units[i].offset + m_units[i].size);
    }
    if (result)
        *result = r;
    // When no unit remains, even after only a dropped one, the output is emptied and false
    // returned, though the result is still filled.
    if (first >= m_units.size()) {
        out->clear();
        return false;
    }
    return true;
}
