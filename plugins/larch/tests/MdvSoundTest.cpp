// The sound of a written recording through the decoder the engine's channel makes for the
// reader's audio type and sub-type: it lasts as long as the video and plays the tone that
// was recorded.

#include <gtest/gtest.h>

#include <ostream>

#ifdef HAVE_ENGINE_AUDIO

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ADECFactory.h"
#include "ADECHis.h"
#include "FileMdv.h"
#include "MdvTestFiles.h"

using namespace mdvrec;
using mdvtest::Delivered;
using mdvtest::OfType;
using mdvtest::ReadAll;
using mdvtest::Write;

namespace {

// Normalised correlation of two sample runs over their common length.
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    // Only the common length is compared, so a decoded run that is longer or shorter than the
    // recorded tone is judged on the overlap. The result lies in [-1, 1] and is 1 when b is a
    // positive multiple of a. It is 0 when either run is all zeros, which avoids dividing by zero.
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

struct SoundCase {
    const char* name;
    int frames;
    int fps;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

class MdvSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(MdvSound, LastsAsLongAsTheVideoAndPlaysTheRecordedTone) {
    const SoundCase& c = GetParam();
    MdvRecordingPlan plan;
    plan.channelMask = 0x01;
    plan.audioMask = 0x01;
    plan.frames = c.frames;
    plan.fps = c.fps;
    plan.gop = c.fps;
    auto w = Write(plan);

    CFileMdv file;
    ASSERT_EQ(file.Open(w->path.c_str(), 0, nullptr, 0, 0), 0);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    // The audio type and sub-type reported here choose the decoder below.
    ASSERT_EQ(file.GetWaveFormat(&wave, &frameBytes, &audioType, &subType), 0);
    const std::vector<Delivered> frames = ReadAll(&file);
    file.Close();
    const std::vector<Delivered> video = OfType(frames, {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO});
    const std::vector<Delivered> sound = OfType(frames, {AVFRAME_AUDIO});
    ASSERT_EQ(static_cast<int>(video.size()), c.frames);
    ASSERT_FALSE(sound.empty());

    // The decoder a channel of the engine opens with for this recording.
    std::unique_ptr<CADEC> decoder = CADECFactoryByType(audioType, subType, 0);
    ASSERT_TRUE(decoder);
    std::vector<int16_t> played;
    for (const Delivered& s : sound) {
        uint8_t pcm[CADECHis::kMaxOutputBytes];
        // On input this is the capacity of pcm in 16-bit samples; on output it is the number of
        // samples the decoder produced.
        uint16_t samples = sizeof pcm / 2;
        ASSERT_NE(
            decoder->Decode(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), pcm, &samples),
            0);
        const size_t at = played.size();
        played.resize(at + samples);
        std::memcpy(played.data() + at, pcm, static_cast<size_t>(samples) * 2);
    }

    // Frame time uses integer microseconds: 40000 at 25 fps and 66666 at 15 fps, so 37 frames make
    // 2466642 us of video. Sound time assumes 8000 samples a second, so 50 frames at 25 fps need
    // 16000 samples, within a tolerance of one frame (320 samples).
    const int64_t frameUs = 1000000 / c.fps;
    const int64_t videoUs = static_cast<int64_t>(video.size()) * frameUs;
    const int64_t soundUs = static_cast<int64_t>(played.size()) * 1000000 / 8000;
    EXPECT_LE(std::llabs(soundUs - videoUs), frameUs)
        << "sound " << soundUs << " us, video " << videoUs << " us";
    // A correlation above 0.9 with the written PCM shows that the decoded sound is the recorded
    // tone, not just the right amount of sound.
    EXPECT_GT(Correlation(played, w->rec.audio->pcm), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Plans, MdvSound,
                         ::testing::Values(SoundCase{"TwoSecondsAt25", 50, 25},
                                           SoundCase{"OddLengthAt15", 37, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif  // HAVE_ENGINE_AUDIO
