/*
 * Tests that BuildGpsTextRecord turns a frame-information block (a 16-bit flag word in a 4-byte
 * header, then GPS, G-sensor and status parts) into a fixed record. The record holds a GPRMC
 * sentence, ten 16-byte G-sensor entries, the "text end" marker and zeroed reserved bytes. Block
 * assembles the byte stream part by part. EntryOf, EntryIsZero and ExpectTail read the record
 * back. The cases cover the flag combinations, truncated or missing blocks, bad divisors and
 * positions too large to print.
 */
#include "GpsTextRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "GprmcSentence.h"

namespace {

constexpr int64_t kSeconds = 1715675407;  // 2024-05-14 08:30:07

// A FrameInfoBlock as the plug-ins deliver it, built part by part.
class Block {
public:
    // The flags go little-endian into the first two header bytes; the other two stay zero.
    explicit Block(uint16_t flags) : m_bytes(4, 0) { StoreLE16(m_bytes.data(), flags); }
    Block& Gps(int valid, double latitude, double longitude) {
        GpsInfo gps{};
        gps.valid = valid;
        gps.latitude = latitude;
        gps.longitude = longitude;
        // Speed and direction are fixed so that BuildGprmcSentence, given the same m_gps,
        // reproduces the sentence exactly.
        gps.speed = 1000;
        gps.speedUnit = GPS_SPEED_UNIT_KMH;
        gps.direction = 45;
        m_gps = gps;
        Append(&gps, sizeof gps);
        return *this;
    }
    Block& GSensor(int16_t x, int16_t y, int16_t z, int16_t divisor) {
        GSensorInfo g{};
        g.x = x;
        g.y = y;
        g.z = z;
        g.divisor = divisor;
        Append(&g, sizeof g);
        return *this;
    }
    // Every byte is set nonzero, so an entry read past the G-sensor part would show up as a
    // nonzero divisor; one_entry_then_status relies on this.
    Block& Status() {
        StatusInfo s{};
        std::memset(&s, 0x7F, sizeof s);  // would read as an entry with divisor 0x7F7F
        Append(&s, sizeof s);
        return *this;
    }
    const uint8_t* data() const { return m_bytes.data(); }
    uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const GpsInfo& gps() const { return m_gps; }

private:
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    std::vector<uint8_t> m_bytes;
    GpsInfo m_gps{};
};

struct Entry {
    int16_t divisor, x, y, z;
};

// Each record entry is 16 bytes: eight zero bytes, then divisor, x, y and z as little-endian
// signed 16-bit values.
Entry EntryOf(const GpsTextRecord& r, int k) {
    const uint8_t* e = r.gsensor[k];
    EXPECT_EQ(LoadLE32(e), 0u);
    EXPECT_EQ(LoadLE32(e + 4), 0u);
    return Entry{static_cast<int16_t>(LoadLE16(e + 8)), static_cast<int16_t>(LoadLE16(e + 10)),
                 static_cast<int16_t>(LoadLE16(e + 12)), static_cast<int16_t>(LoadLE16(e + 14))};
}

bool EntryIsZero(const GpsTextRecord& r, int k) {
    static const uint8_t zero[16] = {};
    return std::memcmp(r.gsensor[k], zero, 16) == 0;
}

void ExpectTail(const GpsTextRecord& r) {
    EXPECT_EQ(std::memcmp(r.marker, "text end", 8), 0);
    for (uint8_t b : r.reserved)
        EXPECT_EQ(b, 0);
}

TEST(GpsTextRecord, FixAndTenEntries) {
    Block block(FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
    block.Gps(1, -33.5, 151.25);
    for (int k = 0; k < 10; ++k)
        block.GSensor(static_cast<int16_t>(k), static_cast<int16_t>(-k), 1024, 1024);
    GpsTextRecord r;
    // Filling the record with 0xAA first proves that the build writes every byte, including the
    // zero padding after the sentence.
    std::memset(&r, 0xAA, sizeof r);
    BuildGpsTextRecord(block.data(), block.size(), kSeconds, &r);

    const std::string expected = BuildGprmcSentence(block.gps(), kSeconds);
    EXPECT_EQ(std::string(r.sentence), expected);
    // A latitude of -33.5 is 33 degrees 30 minutes south, giving "3330.000000000,S". A longitude
    // of 151.25 is 151 degrees 15 minutes, giving "15115.000000000,E".
    EXPECT_NE(expected.find("3330.000000000,S,15115.000000000,E"), std::string::npos);
    for (size_t i = expected.size(); i < sizeof r.sentence; ++i)
        ASSERT_EQ(r.sentence[i], 0) << i;
    for (int k = 0; k < 10; ++k) {
        const Entry e = EntryOf(r, k);
        EXPECT_EQ(e.divisor, 1024);
        EXPECT_EQ(e.x, k);
        EXPECT_EQ(e.y, -k);
        EXPECT_EQ(e.z, 1024);
    }
    ExpectTail(r);
}

// Where the entries start and how many are taken, by the block's flags and length.
struct LayoutCase {
    const char* name;
    uint16_t flags;
    // With -1 the GPS flag may still be set while no GPS bytes are appended.
    int gpsValid;       // -1: no GPS part
    int entries;        // G-sensor entries in the block
    bool status;        // a status part follows
    // Counted in bytes, so a cut can end inside a part.
    uint32_t cut;       // bytes taken off the block's end
    int expectEntries;  // entries that reach the record
    bool expectSentence;
};

// Makes gtest print a case by its name rather than by its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class GpsTextLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(GpsTextLayout, EntriesBoundedByTheBlock) {
    const LayoutCase& c = GetParam();
    Block block(c.flags);
    if (c.gpsValid >= 0)
        block.Gps(c.gpsValid, 22.5, 114.25);
    for (int k = 0; k < c.entries; ++k)
        block.GSensor(static_cast<int16_t>(100 + k), 2, 3, 512);
    if (c.status)
        block.Status();
    GpsTextRecord r;
    // The length is shortened while the bytes stay; only the length passed should bound what is
    // read.
    BuildGpsTextRecord(block.data(), block.size() - c.cut, kSeconds, &r);
    EXPECT_EQ(r.sentence[0] != 0, c.expectSentence);
    for (int k = 0; k < 10; ++k) {
        if (k < c.expectEntries) {
            const Entry e = EntryOf(r, k);
            EXPECT_EQ(e.divisor, 512) << k;
            EXPECT_EQ(e.x, 100 + k) << k;
        } else {
            EXPECT_TRUE(EntryIsZero(r, k)) << k;
        }
    }
    ExpectTail(r);
}

// The cut inside the third entry counts entries as 24 bytes: taking off seven of them and one byte
// leaves two whole entries and a partial third, and the partial one is dropped. In gps_part_cut,
// losing one byte of the GPS part yields neither a sentence nor entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpsTextLayout,
    testing::Values(
        LayoutCase{"no_fix_keeps_entries_at_48", FRAMEINFO_GPS | FRAMEINFO_GSENSOR, 0, 10, false, 0,
                   10, false},
        LayoutCase{"gsensor_only_at_4", FRAMEINFO_GSENSOR, -1, 10, false, 0, 10, false},
        LayoutCase{"one_entry", FRAMEINFO_GPS | FRAMEINFO_GSENSOR, 1, 1, false, 0, 1, true},
        LayoutCase{"one_entry_then_status", FRAMEINFO_GPS | FRAMEINFO_GSENSOR | FRAMEINFO_STATUS, 1,
                   1, true, 0, 1, true},
        LayoutCase{"cut_inside_the_third_entry", FRAMEINFO_GSENSOR, -1, 10, false, 7 * 24 + 1, 2,
                   false},
        LayoutCase{"gps_part_cut", FRAMEINFO_GPS | FRAMEINFO_GSENSOR, 1, 0, false, 1, 0, false},
        LayoutCase{"gps_only", FRAMEINFO_GPS, 1, 0, false, 0, 0, true},
        LayoutCase{"status_only", FRAMEINFO_STATUS, -1, 0, true, 0, 0, false}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(GpsTextRecord, EntriesWithoutDivisorStayZero) {
    Block block(FRAMEINFO_GSENSOR);
    // A divisor of 0 or a negative divisor leaves that slot zeroed. The entries after it still
    // land at their own index, not packed forward.
    block.GSensor(1, 1, 1, 1024).GSensor(9, 9, 9, 0).GSensor(8, 8, 8, -3).GSensor(2, 2, 2, 100);
    GpsTextRecord r;
    BuildGpsTextRecord(block.data(), block.size(), kSeconds, &r);
    EXPECT_EQ(EntryOf(r, 0).x, 1);
    EXPECT_TRUE(EntryIsZero(r, 1));
    EXPECT_TRUE(EntryIsZero(r, 2));
    EXPECT_EQ(EntryOf(r, 3).divisor, 100);  // an entry keeps its place
}

TEST(GpsTextRecord, ShortOrMissingBlocksGiveOnlyTheMarker) {
    // 0xFFFF sets every flag, but no length tried here gets past the 4-byte header.
    const uint8_t flags[4] = {0xFF, 0xFF, 0, 0};
    for (uint32_t length : {0u, 1u, 3u, 4u}) {
        GpsTextRecord r;
        std::memset(&r, 0x55, sizeof r);
        BuildGpsTextRecord(flags, length, kSeconds, &r);
        EXPECT_EQ(r.sentence[0], 0);
        for (int k = 0; k < 10; ++k)
            EXPECT_TRUE(EntryIsZero(r, k));
        ExpectTail(r);
    }
    GpsTextRecord r;
    // Even with no block at all, the marker and reserved bytes are written.
    BuildGpsTextRecord(nullptr, 100, kSeconds, &r);
    ExpectTail(r);
}

TEST(GpsTextRecord, PositionTooLargeForTheSentenceLeavesItEmpty) {
    Block block(FRAMEINFO_GPS | FRAMEINFO_GSENSOR);
    // 1e200 cannot be printed within the sentence field, so the sentence stays empty while the
    // G-sensor entry is still copied.
    block.Gps(1, 1e200, 1e200).GSensor(5, 5, 5, 1024);
    GpsTextRecord r;
    BuildGpsTextRecord(block.data(), block.size(), kSeconds, &r);
    EXPECT_EQ(r.sentence[0], 0);
    EXPECT_EQ(EntryOf(r, 0).x, 5);
    ExpectTail(r);
}

}  // namespace
