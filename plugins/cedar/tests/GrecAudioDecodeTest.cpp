#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ADECFactory.h"
#include "FileH264.h"
#include "GrecTestUtil.h"
#include "TestSupport.h"

namespace {

// Normalised correlation of two sample runs over their common length.
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Each audio code's frames, as the reader hands them out, through the decoder the engine
// makes for the reader's audio type and sub-type: the tone that was recorded comes back.
TEST(GrecAudioDecode, EveryAudioCodePlaysItsToneThroughTheEnginesDecoder) {
    testsupport::TempDir dir;
    for (uint32_t code : grecrec::AllAudioCodes()) {
        SCOPED_TRACE("audio code " + std::to_string(code));
        grecrec::GrecRecordingPlan plan = ShortPlan(1);
        plan.audioCode = code;
        grecrec::GrecRecording rec;
        const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
        ASSERT_TRUE(grecrec::WriteGrecRecording(path, plan, &rec));

        CFileH264 file;
        ASSERT_EQ(file.Open(path.c_str(), 0, nullptr, 0, 0), 0);
        AVWaveFormat wf{};
        int frameBytes = 0, type = 0, subType = 0;
        file.GetWaveFormat(&wf, &frameBytes, &type, &subType);
        std::unique_ptr<CADEC> decoder = CADECFactoryByType(type, subType, 0);
        ASSERT_NE(decoder, nullptr);

        std::vector<TakenFrame> audio = OfTypes(ReadAll(&file), {AVFRAME_AUDIO});
        ASSERT_EQ(audio.size(), rec.audio.frames.size());
        std::vector<int16_t> played;
        std::vector<int16_t> expected;
        for (size_t i = 0; i < audio.size(); ++i) {
            std::vector<uint8_t> out(16384);
            uint16_t samples = static_cast<uint16_t>(out.size());
            decoder->Decode(audio[i].data.data(), static_cast<uint32_t>(audio[i].data.size()),
                            out.data(), &samples);
            std::vector<int16_t> pcm(samples);
            if (samples)
                std::memcpy(pcm.data(), out.data(), samples * sizeof(int16_t));
            if (!rec.audio.decodesTo[i].empty()) {
                // Frame by frame: each frame plays its own stretch of the tone.
                EXPECT_EQ(pcm.size(), rec.audio.decodesTo[i].size()) << "frame " << i;
                expected.insert(expected.end(), rec.audio.decodesTo[i].begin(),
                                rec.audio.decodesTo[i].end());
            }
            played.insert(played.end(), pcm.begin(), pcm.end());
        }
        if (!expected.empty()) {
            EXPECT_GT(Correlation(played, expected), 0.9);
        } else {
            // AAC starts after its decoder's delay: the tone shows as sound in the output.
            ASSERT_GT(played.size(), 4000u);
            double energy = 0;
            for (size_t i = played.size() / 2; i < played.size(); ++i)
                energy += static_cast<double>(played[i]) * played[i];
            EXPECT_GT(std::sqrt(energy / (played.size() - played.size() / 2)), 1000.0);
        }
    }
}

}  // namespace
