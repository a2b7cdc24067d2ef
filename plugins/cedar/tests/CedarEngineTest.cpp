// A ".grec" recording as the engine meets it: its plug-in manager chooses libsorvat_cedar
// among the built plug-ins and opens the file; pictures decode, the sound plays through the
// decoder the engine makes for the recording's audio type, and the GPS fixes arrive, with
// reads and with the key-frame steps of backward play.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ADECFactory.h"
#include "AVFile.h"
#include "AVFileEntity.h"
#include "AVFileMgr.h"
#include "ClipDecoder.h"
#include "GrecTestUtil.h"
#include "TestSupport.h"

namespace {

TEST(CedarEngineTest, TheEngineChoosesTheCedarPlugInAndGetsPicturesSoundAndGps) {
    testsupport::TempDir dir;
    grecrec::GrecRecordingPlan plan = ShortPlan(3);
    plan.codec = VideoCodec::HEVC;
    plan.audioCode = 4;  // G.726 in voice frames
    plan.gsensor = false;
    grecrec::GrecRecording rec;
    const std::string path = dir.file(grecrec::GrecFileName(plan.header.start, 0));
    ASSERT_TRUE(grecrec::WriteGrecRecording(path, plan, &rec));

    CAVFileMgr mgr;
    ASSERT_GE(mgr.LoadPlugins(testsupport::BinDir()), 1);
    char key[CAVFileMgr::kKeySize] = {};
    ASSERT_EQ(mgr.CheckFileName(path.c_str(), key), 0);
    EXPECT_STREQ(key, "libsorvat_cedar.so");
    int result = -1;
    std::unique_ptr<CAVFile> file = mgr.OpenFile(key, path.c_str(), 0, nullptr, 0, 1, &result);
    ASSERT_TRUE(file);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(file->GetVideoDecode(), AVVIDEO_HEVC);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    ASSERT_EQ(file->GetWaveFormat(&wave, &frameBytes, &audioType, &subType), 0);
    std::unique_ptr<CADEC> decoder = CADECFactoryByType(audioType, subType, 0);
    ASSERT_TRUE(decoder);

    ClipDecoder video(VideoCodec::HEVC);
    ASSERT_TRUE(video.ok());
    std::vector<DecodedPicture> pictures;
    std::vector<TakenFrame> gps;
    int64_t samples = 0;
    for (int i = 0; i < 2000; ++i) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        request.type = AVFRAME_REQ_SOUND;
        if (file->ReadFrame(&frame, &request) != 0)
            break;
        if (frame.type == AVFRAME_AUDIO) {
            std::vector<uint8_t> pcm(16384);
            uint16_t count = static_cast<uint16_t>(pcm.size());
            decoder->Decode(frame.data, frame.length, pcm.data(), &count);
            samples += count;
        } else if (frame.type == AVFRAME_INFO) {
            gps.push_back(Take(frame));
        } else {
            video.Decode(frame.data, frame.length, &pictures);
        }
    }
    video.Flush(&pictures);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(plan.frames));
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
    EXPECT_EQ(samples, static_cast<int64_t>(rec.audio.frames.size()) * 320);
    ASSERT_EQ(gps.size(), rec.infos.size());
    for (size_t i = 0; i < gps.size(); ++i) {
        ASSERT_EQ(FlagsOf(gps[i]), FRAMEINFO_GPS);
        ExpectSameGps(GpsOf(gps[i]), rec.infos[i].gps, 2e-7);
    }

    // Backward play from the end of the file, where the reads left it: the engine steps back
    // until the plug-in reports the start; each step brings the key frame's GPS fix in the
    // request record.
    std::vector<uint64_t> keys;
    for (int i = 0; i < 10; ++i) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        if (file->ForwardIFrame(&frame, &request) != 0)
            break;
        ASSERT_EQ(frame.type, AVFRAME_VIDEO_KEY);
        keys.push_back(frame.time);
        const TakenFrame info = Take(request);
        ASSERT_EQ(info.type, AVFRAME_INFO);
        ExpectSameGps(GpsOf(info), rec.infos[3 - keys.size()].gps, 2e-7);
    }
    EXPECT_EQ(keys, (std::vector<uint64_t>{rec.keyTimes[2], rec.keyTimes[1], rec.keyTimes[0]}));
    EXPECT_EQ(file->Close(), 0);
}

}  // namespace
