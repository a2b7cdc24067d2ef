/*
 * Tests splitting of Annex B byte streams at start codes and reading of NAL types and key types
 * for H.264 and HEVC.
 */
#include <gtest/gtest.h>

#include "NalUnits.h"

namespace {

TEST(NalUnits, SplitsAtThreeAndFourByteStartCodes) {
    const std::vector<uint8_t> stream = {0, 0, 0, 1,    0x67, 0xAA, 0xBB,  // SPS, 4-byte code
                                         0, 0, 1, 0x68, 0xCC,              // PPS, 3-byte code
                                         0, 0, 0, 1,    0x65, 1,    2,
                                         3, 0};  // IDR, trailing zero
    // Unit 0 has its code at 0 and payload 67 AA BB at 4. Unit 1 has a 3-byte code at 7 and
    // payload 68 CC. Unit 2's payload 65 1 2 3 0 keeps the trailing zero, so its size is 5.
    auto nals = SplitAnnexB(stream.data(), stream.size());
    ASSERT_EQ(nals.size(), 3u);
    EXPECT_EQ(nals[0].startCodeOffset, 0u);
    EXPECT_EQ(nals[0].startCodeLength, 4);
    EXPECT_EQ(nals[0].offset, 4u);
    EXPECT_EQ(nals[0].size, 3u);
    EXPECT_EQ(nals[1].startCodeOffset, 7u);
    EXPECT_EQ(nals[1].startCodeLength, 3);
    EXPECT_EQ(nals[1].size, 2u);
    EXPECT_EQ(nals[2].startCodeLength, 4);
    EXPECT_EQ(nals[2].size, 5u);
    EXPECT_EQ(NalTypesOf(VideoCodec::H264, stream.data(), stream.size()),
              (std::vector<int>{7, 8, 5}));
}

TEST(NalUnits, DataWithoutStartCodeHasNoUnits) {
    // 0 0 2 is not a start code, so no unit is found.
    const std::vector<uint8_t> data = {0x65, 0, 0, 2, 0, 0};
    EXPECT_TRUE(SplitAnnexB(data.data(), data.size()).empty());
    EXPECT_TRUE(SplitAnnexB(nullptr, 0).empty());
}

TEST(NalUnits, KeyTypesOfBothCodecs) {
    struct Case {
        VideoCodec codec;
        uint8_t header;
        int type;
        bool key;
    } cases[] = {
        {VideoCodec::H264, 0x65, 5, true},   {VideoCodec::H264, 0x67, 7, true},
        {VideoCodec::H264, 0x68, 8, true},   {VideoCodec::H264, 0x41, 1, false},
        {VideoCodec::H264, 0x06, 6, false},  {VideoCodec::HEVC, 0x26, 19, true},
        {VideoCodec::HEVC, 0x28, 20, true},  {VideoCodec::HEVC, 0x40, 32, true},
        {VideoCodec::HEVC, 0x44, 34, true},  {VideoCodec::HEVC, 0x02, 1, false},
        {VideoCodec::HEVC, 0x4E, 39, false},
    };
    for (const Case& c : cases) {
        // The H.264 type is header & 0x1F, so 0x65 gives 5; the HEVC type is (header >> 1) & 0x3F,
        // so 0x26 gives 19. Parameter sets count as key, while SEI types 6 and 39 do not.
        EXPECT_EQ(NalType(c.codec, &c.header), c.type);
        EXPECT_EQ(IsKeyNalType(c.codec, c.type), c.key) << c.type;
    }
}

}  // namespace
