/*
 * Checks that CAudioFormatWatch, wrapped around a decoder that reports a chosen output format,
 * holds back a decoded block whose format differs from the one the output was opened for. When
 * that happens, TakeChange hands out the new rate and channels exactly once. A format the decoder
 * cannot tell yet, or one no output could open, is played without a change. After SetExpected
 * takes the reported format, the next block plays.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>

#include "AudioFormatWatch.h"

namespace {

// A decoder that writes a fixed number of samples and reports a chosen format.
class FakeDecoder : public CADEC {
public:
    // A rate of 0 makes GetOutputFormat fail, which stands for a decoder that cannot tell its
    // format yet.
    FakeDecoder(int rate, int channels) : CADEC(2, 4), m_rate(rate), m_channels(channels) {}
    int Open() override { return 1; }
    // Ignores its input and always fills 8 bytes and reports 4 samples, so every output buffer
    // given to it must hold at least 8 bytes.
    int Decode(const uint8_t*, uint32_t, uint8_t* output, uint16_t* samples) override {
        std::memset(output, 0x55, 8);
        *samples = 4;
        return 1;
    }
    int GetFrameSize() override { return 8192; }
    int GetBufferSize() override { return 1600; }
    // On failure the outputs are left untouched, so callers keep whatever they held before.
    int GetOutputFormat(int* rate, int* channels) override {
        if (m_rate == 0)
            return 0;
        *rate = m_rate;
        *channels = m_channels;
        return 1;
    }

private:
    int m_rate;
    int m_channels;
};

struct WatchCase {
    const char* name;
    int decodedRate, decodedChannels;  // 0: the decoder cannot tell yet
    bool changed;
};

// Lets gtest print a failing case by its name instead of a dump of its bytes.
void PrintTo(const WatchCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatWatch : public ::testing::TestWithParam<WatchCase> {};

// The output was opened for 8000 Hz mono.
TEST_P(FormatWatch, HoldsSamplesBackAndReportsAFormatThatDiffers) {
    const WatchCase& c = GetParam();
    CAudioFormatWatch watch(std::make_unique<FakeDecoder>(c.decodedRate, c.decodedChannels), 8000,
                            1);
    uint8_t input[16] = {};
    uint8_t output[16] = {};
    // Starts as the buffer's size. Afterwards the test expects 4 when the block was played and 0
    // when it was held back.
    uint16_t samples = sizeof output;
    watch.Decode(input, sizeof input, output, &samples);
    int rate = 0, channels = 0;
    EXPECT_EQ(watch.TakeChange(&rate, &channels), c.changed);
    if (c.changed) {
        EXPECT_EQ(samples, 0);
        EXPECT_EQ(rate, c.decodedRate);
        EXPECT_EQ(channels, c.decodedChannels);
        // The change is consumed by the first call, so a second call with no new Decode must
        // report nothing.
        EXPECT_FALSE(watch.TakeChange(&rate, &channels)) << "reported once";
    } else {
        EXPECT_EQ(samples, 4);
    }
}

// For example, "unplayable_rate" decodes 50 Hz stereo: no change is reported and the 4 samples
// come through.
INSTANTIATE_TEST_SUITE_P(Formats, FormatWatch,
                         ::testing::Values(WatchCase{"same", 8000, 1, false},
                                           WatchCase{"mono_turned_stereo", 8000, 2, true},
                                           WatchCase{"rate_doubled", 16000, 1, true},
                                           WatchCase{"not_known_yet", 0, 0, false},
                                           // Nothing an output could open: played as it comes.
                                           WatchCase{"unplayable_rate", 50, 2, false},
                                           WatchCase{"unplayable_channels", 8000, 9, false}),
                         [](const ::testing::TestParamInfo<WatchCase>& info) {
                             // The case name becomes the test's suffix, so each name must be
                             // unique and made only of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(FormatWatchReopened, PlaysOnceTheOutputHasTheDecodersFormat) {
    CAudioFormatWatch watch(std::make_unique<FakeDecoder>(16000, 2), 8000, 1);
    uint8_t input[16] = {}, output[16] = {};
    uint16_t samples = sizeof output;
    watch.Decode(input, sizeof input, output, &samples);
    int rate = 0, channels = 0;
    ASSERT_TRUE(watch.TakeChange(&rate, &channels));
    // Takes the reported 16000 Hz stereo as the output's format, so the next block matches and is
    // no longer held.
    watch.SetExpected(rate, channels);
    // Reset because the held-back Decode left it at 0.
    samples = sizeof output;
    watch.Decode(input, sizeof input, output, &samples);
    EXPECT_EQ(samples, 4);
    EXPECT_FALSE(watch.TakeChange(&rate, &channels));
}

}  // namespace
