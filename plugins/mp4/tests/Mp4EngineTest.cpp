// An MP4 recording as the engine meets it: its plug-in manager chooses libsorvat_mp4 among
// the built plug-ins, opens the file, and its AAC decoder, set up the way the engine sets
// it up for an ".mp4" path, plays the sound.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ADECFactory.h"
#include "AVFile.h"
#include "AVFileEntity.h"
#include "AVFileMgr.h"
#include "Mp4Recordings.h"
#include "TestSupport.h"

namespace {

TEST(Mp4EngineTest, TheEngineChoosesTheMp4PlugInAndPlaysPicturesAndSound) {
    testsupport::TempDir dir;
    // SmallPlan gives 50 H.264 frames with a key frame every 25 and sets the audio length from the
    // frame count, so both tracks cover the same span; only the sound's rate and channel count are
    // changed here.
    mp4rec::Mp4RecordingPlan plan = SmallPlan(VideoCodec::H264, 50, 25);
    plan.audio.sampleRate = 44100;
    plan.audio.channels = 2;
    mp4rec::Mp4WrittenRecording written;
    const std::string path = dir.file("CH01_20240502_140800.mp4");
    WriteRecordingOrFail(path, plan, &written);

    CAVFileMgr mgr;
    // The assertion needs at least one plug-in loaded from the build's binary folder before a path
    // can be matched to one.
    ASSERT_GE(mgr.LoadPlugins(testsupport::BinDir()), 1);
    char key[CAVFileMgr::kKeySize] = {};
    // CheckFileName answers 0 when some loaded plug-in claims the path and writes that plug-in's
    // key into the buffer, which OpenFile then uses to pick it.
    ASSERT_EQ(mgr.CheckFileName(path.c_str(), key), 0);
    EXPECT_STREQ(key, "libsorvat_mp4.so");

    int result = -1;
    // Both the returned object and the status in `result` are checked, since either alone could
    // report a failed open.
    std::unique_ptr<CAVFile> file = mgr.OpenFile(key, path.c_str(), 0, nullptr, 0, 1, &result);
    ASSERT_TRUE(file);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(file->GetVideoDecode(), AVVIDEO_H264);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    ASSERT_EQ(file->GetWaveFormat(&wave, &frameBytes, &audioType, &subType), 0);
    // The decoder is chosen from the audio type and subtype the file reports, plus whether the
    // path names an MP4 file, as the engine does for an ".mp4" path.
    std::unique_ptr<CADEC> decoder =
        CADECFactoryByType(audioType, subType, CAVFile::IsMp4Path(path.c_str()));
    ASSERT_TRUE(decoder);

    std::vector<DeliveredFrame> video;
    int64_t samples = 0;
    std::vector<uint8_t> pcm(16384);
    // The loop stops when ReadFrame returns nonzero at the end of the file; the cap of 1000 only
    // keeps a reader that never ends from hanging the test.
    for (int i = 0; i < 1000; ++i) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        // Asking for sound makes the reader deliver audio frames along with the pictures.
        request.type = AVFRAME_REQ_SOUND;
        if (file->ReadFrame(&frame, &request) != 0)
            break;
        if (frame.type == AVFRAME_AUDIO) {
            uint16_t count = static_cast<uint16_t>(pcm.size());
            decoder->Decode(frame.data, frame.length, pcm.data(), &count);
            samples += count;
        } else {
            video.push_back(Copy(frame));
        }
    }
    EXPECT_EQ(file->Close(), 0);

    int rate = 0, channels = 0;
    ASSERT_EQ(decoder->GetOutputFormat(&rate, &channels), 1);
    EXPECT_EQ(rate, static_cast<int>(wave.samplesPerSec));
    EXPECT_EQ(channels, wave.channels);
    // The decoded length per channel must equal 1024 samples for every written audio frame but
    // one; for example, 87 written frames must give 86 × 1024 = 88064 samples per channel.
    EXPECT_EQ(samples / channels, static_cast<int64_t>(written.audio.size() - 1) * 1024);
    // Each picture must decode to its own number in order, so a missing, repeated or damaged (-1)
    // picture fails the test.
    std::vector<int> pictures = DecodePictures(VideoCodec::H264, video);
    ASSERT_EQ(pictures.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(pictures[static_cast<size_t>(i)], i);
}

}  // namespace
