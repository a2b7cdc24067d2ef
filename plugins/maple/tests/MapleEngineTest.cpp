// ".h264" recordings as the engine meets them: its plug-in manager chooses libsorvat_maple
// among the built plug-ins for a file and a folder, opens the file and gets pictures, the
// recorder texts, the sound through the decoder it makes for the recording's audio, and the
// GPS blocks beside the video frames, with reads and with the key-frame steps of backward
// play.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ADECFactory.h"
#include "AVFile.h"
#include "AVFileEntity.h"
#include "AVFileMgr.h"
#include "ClipDecoder.h"
#include "FileUtil.h"
#include "MapleTestUtil.h"

namespace {

using namespace maplerec;
using mapletest::Val;
using testsupport::TempDir;

// Decoded 16-bit samples of one audio frame.
int Samples(CADEC* decoder, const uint8_t* data, uint32_t length) {
    std::vector<uint8_t> pcm(16384);
    auto count = static_cast<uint16_t>(pcm.size() / 2);
    if (!decoder->Decode(data, length, pcm.data(), &count))
        return 0;
    return count;
}

TEST(MapleEngineTest, TheEngineChoosesTheMaplePlugInAndGetsPicturesTextsSoundAndGps) {
    TempDir dir;
    MapleRecordingPlan plan = mapletest::Plan(75, "g726");
    plan.route = "south-east";
    const std::string folder = dir.path() + "2024-05-04/";
    ASSERT_TRUE(CreateFolderPath(folder));
    const std::string path =
        folder + MapleFileName(plan.header.model, 0, plan.header.start, 1, false);
    const MapleRecording rec = mapletest::Write(path, plan);

    CAVFileMgr mgr;
    ASSERT_GE(mgr.LoadPlugins(testsupport::BinDir()), 1);
    char key[CAVFileMgr::kKeySize] = {};
    ASSERT_EQ(mgr.CheckFileName(path.c_str(), key), 0);
    EXPECT_STREQ(key, "libsorvat_maple.so");
    char folderKey[CAVFileMgr::kKeySize] = {};
    TerminalInfo terminal{};
    AVIOName names{};
    ASSERT_EQ(mgr.CheckFolder(dir.path().c_str(), nullptr, 0, 0, folderKey, &terminal, &names), 0);
    EXPECT_STREQ(folderKey, "libsorvat_maple.so");
    EXPECT_STREQ(terminal.text1, "RDR-7731");
    EXPECT_EQ(Val(names.count), 4);

    int result = -1;
    std::unique_ptr<CAVFile> file = mgr.OpenFile(key, path.c_str(), 0, nullptr, 0, 1, &result);
    ASSERT_TRUE(file);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(file->GetVideoDecode(), AVVIDEO_H264);
    EXPECT_EQ(file->GetTerminalInfo(&terminal), 0);
    EXPECT_STREQ(terminal.text2, "PLATE-B456");
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = -1, subType = 0;
    ASSERT_EQ(file->GetWaveFormat(&wave, &frameBytes, &audioType, &subType), 0);
    EXPECT_EQ(audioType, 0);

    ClipDecoder video(VideoCodec::H264);
    ASSERT_TRUE(video.ok());
    std::vector<DecodedPicture> pictures;
    std::unique_ptr<CADEC> decoder;
    int samples = 0;
    size_t blocks = 0;
    for (int i = 0; i < mapletest::kStepLimit; ++i) {
        AVFrameRecord frame{}, request{};
        request.type = AVFRAME_REQ_SOUND;
        if (file->ReadFrame(&frame, &request) != 0)
            break;
        if (frame.type == AVFRAME_AUDIO) {
            if (!decoder)
                decoder = CADECFactoryByFrame(audioType, frame.data, frame.length, 0);
            ASSERT_TRUE(decoder);
            samples += Samples(decoder.get(), frame.data, frame.length);
            continue;
        }
        ASSERT_LE(frame.type, AVFRAME_VIDEO);
        video.Decode(frame.data, frame.length, &pictures);
        ASSERT_EQ(request.type, AVFRAME_INFO);
        ASSERT_LT(blocks, rec.video.size());
        const GpsInfo gps =
            mapletest::GpsPart(std::vector<uint8_t>(request.data, request.data + request.length));
        EXPECT_NEAR(gps.latitude, rec.video[blocks].fix.latitude, 2e-6);
        EXPECT_NEAR(gps.longitude, rec.video[blocks].fix.longitude, 2e-6);
        ++blocks;
    }
    video.Flush(&pictures);
    ASSERT_EQ(pictures.size(), rec.video.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].frameNumber, static_cast<int>(i));
    EXPECT_EQ(blocks, rec.video.size());
    // 40 kbit/s G.726 frames of 160 samples.
    EXPECT_EQ(samples, static_cast<int>(rec.audio.size()) * 160);

    // Backward play from the end of the file, where the reads left it: steps back until the
    // plug-in reports the start, each key frame with its GPS block in the request record.
    std::vector<uint64_t> keys;
    for (int i = 0; i < 10; ++i) {
        AVFrameRecord frame{}, request{};
        if (file->ForwardIFrame(&frame, &request) != 0)
            break;
        ASSERT_EQ(frame.type, AVFRAME_VIDEO_KEY);
        ASSERT_EQ(request.type, AVFRAME_INFO);
        keys.push_back(frame.time);
    }
    EXPECT_EQ(keys, (std::vector<uint64_t>{rec.keyTimes[2], rec.keyTimes[1], rec.keyTimes[0]}));
    EXPECT_EQ(file->Close(), 0);
}

TEST(MapleEngineTest, TheAdpcmCodingPlaysAsAudioTypeOne) {
    TempDir dir;
    const MapleRecording rec = mapletest::Write(dir.file("a.h264"), mapletest::Plan(50, "adpcm"));
    ASSERT_FALSE(rec.audio.empty());
    const std::vector<uint8_t>& first = rec.audio.front();
    std::unique_ptr<CADEC> decoder =
        CADECFactoryByFrame(1, first.data(), static_cast<uint32_t>(first.size()), 0);
    ASSERT_TRUE(decoder);
    int samples = 0;
    for (const std::vector<uint8_t>& f : rec.audio)
        samples += Samples(decoder.get(), f.data(), static_cast<uint32_t>(f.size()));
    // Each 256-byte block plays 504 samples: all but its first, whose value is the header's.
    EXPECT_EQ(samples, static_cast<int>(rec.audio.size()) * 504);
}

}  // namespace
