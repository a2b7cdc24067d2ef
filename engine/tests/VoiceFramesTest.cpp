/*
 * Checks that SplitVoiceFrames cuts a voice record into offset and length pieces, one per whole
 * frame, and that no piece reaches past the record. Frame builds one frame and Join chains frames
 * into a record. The cases cover whole frames, two frame sizes, a cut last frame, a two-byte tail,
 * a header claiming more than is left, an empty body and an empty record, plus null input and
 * IsVoiceRecord's check of the leading bytes.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "VoiceFrames.h"

namespace {

// A voice frame: 00 01, its half-length byte, one more header byte and the body.
std::vector<uint8_t> Frame(uint8_t halfLength, uint8_t fill) {
    std::vector<uint8_t> frame = {0x00, 0x01, halfLength, 0x00};
    // The body is halfLength two-byte words, so Frame(42, x) is 4 + 84 = 88 bytes, Frame(82, x) is
    // 168 and Frame(10, x) is 24, the lengths the cases expect.
    frame.resize(4 + halfLength * 2u, fill);
    return frame;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct SplitCase {
    const char* name;
    std::vector<uint8_t> record;
    std::vector<VoicePiece> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class VoiceSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(VoiceSplit, PiecesStayInsideTheRecord) {
    const SplitCase& c = GetParam();
    const std::vector<VoicePiece> pieces =
        SplitVoiceFrames(c.record.data(), static_cast<uint32_t>(c.record.size()));
    ASSERT_EQ(pieces.size(), c.expected.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].offset, c.expected[i].offset) << i;
        EXPECT_EQ(pieces[i].length, c.expected[i].length) << i;
        // Checked for every piece, whatever the expected list says, so a piece that runs off the
        // end is reported even when its offset and length also mismatch.
        EXPECT_LE(pieces[i].offset + pieces[i].length, c.record.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, VoiceSplit,
    ::testing::Values(
        SplitCase{"three_whole_frames",
                  Join({Frame(42, 1), Frame(42, 2), Frame(42, 3)}),
                  {{0, 88}, {88, 88}, {176, 88}}},
        SplitCase{"frames_of_two_sizes", Join({Frame(42, 1), Frame(82, 2)}), {{0, 88}, {88, 168}}},
        // The last frame claims more bytes than are left: it is not taken.
        SplitCase{"cut_last_frame", Join({Frame(42, 1), {0x00, 0x01, 200, 0x00, 9, 9}}), {{0, 88}}},
        // A header of two bytes at the end cannot even say its length.
        SplitCase{"two_bytes_left", Join({Frame(10, 1), {0x00, 0x01}}), {{0, 24}}},
        SplitCase{"claims_everything", {0x00, 0x01, 255, 0x00}, {}},
        SplitCase{"empty_body", {0x00, 0x01, 0x00, 0x00}, {{0, 4}}}, SplitCase{"nothing", {}, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(VoiceSplit, NullRecordGivesNothing) {
    EXPECT_TRUE(SplitVoiceFrames(nullptr, 100).empty());
    EXPECT_FALSE(IsVoiceRecord(nullptr, 100));
}

TEST(VoiceSplit, OnlyRecordsStartingWithTheVoiceHeaderAreSplit) {
    const uint8_t voice[] = {0x00, 0x01, 0x02, 0x00};
    const uint8_t other[] = {0x01, 0x00, 0x02, 0x00};
    EXPECT_TRUE(IsVoiceRecord(voice, sizeof voice));
    EXPECT_FALSE(IsVoiceRecord(other, sizeof other));
    // One byte cannot hold the two-byte marker, so a length of 1 is refused even though the bytes
    // begin 00 01.
    EXPECT_FALSE(IsVoiceRecord(voice, 1));
}

}  // namespace
