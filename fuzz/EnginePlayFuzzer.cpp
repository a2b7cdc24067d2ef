// A recording played by the engine's own parts without a display: the reader (MP4 or the
// AVI family, chosen by the first byte) hands its frames to the video decoder, which gives
// its pictures after its own delay and is drained at the end, and to the audio decoder the
// recording names. A seek (at the fraction of the recording the second byte gives) flushes
// the decoder and plays on to the end again, as a channel does.
#include <memory>
#include <vector>

#include "ADEC.h"
#include "ADECFactory.h"
#include "FileAvi.h"
#include "FileMp4.h"
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "RecFileDriver.h"
#include "VDECH264.h"

namespace {

// Calls into the reader, bounded however the file is made.
constexpr int kMaxReads = 4000;
constexpr uint16_t kAudioRoom = 16384;

void TakePictures(CVDECH264* video) {
    uint64_t time = 0;
    while (video->NextPictureTime(&time))
        video->PresentNextPicture();
}

void PlayOn(CRecFile* file, CVDECH264* video, CADEC* audio) {
    std::vector<uint8_t> pcm(kAudioRoom);
    for (int i = 0; i < kMaxReads; ++i) {
        AVFrameRecord frame{};
        AVFrameRecord request{};
        request.type = AVFRAME_REQ_SOUND;
        if (file->ReadFrame(&frame, &request) != 0)
            break;
        if (!frame.data || frame.length == 0)
            continue;
        TouchBytes(frame.data, frame.length, "frame");
        if (frame.type == AVFRAME_VIDEO_KEY || frame.type == AVFRAME_VIDEO) {
            video->Send(frame.type, frame.data, static_cast<int>(frame.length), frame.time);
            TakePictures(video);
        } else if (frame.type == AVFRAME_AUDIO && audio) {
            std::vector<uint8_t> record(frame.data, frame.data + frame.length);
            uint16_t samples = kAudioRoom / 2;
            audio->Decode(record.data(), frame.length, pcm.data(), &samples);
        }
    }
    video->Drain();
    TakePictures(video);
}

}  // namespace

KORVANE_FUZZ_TARGET(engine_play) {
    if (size < 2)
        return 0;
    const bool mp4 = (data[0] & 1) == 0;
    const int seekFraction = data[1];
    std::string path =
        FuzzScratch::Instance().Write(mp4 ? "input.mp4" : "input.avi", data + 2, size - 2);
    if (path.empty())
        return 0;
    std::unique_ptr<CRecFile> file;
    if (mp4)
        file = std::make_unique<CFileMp4>();
    else
        file = std::make_unique<CFileAvi>();
    if (file->Open(path.c_str(), 0, nullptr, 0, 0) != 0)
        return 0;
    PlayInfo info{};
    file->GetFileInfo(&info);
    AVWaveFormat wave{};
    int frameBytes = 0, audioType = 0, subType = 0;
    file->GetWaveFormat(&wave, &frameBytes, &audioType, &subType);
    std::unique_ptr<CADEC> audio = CADECFactoryByType(audioType, subType, mp4 ? 1 : 0);

    CVDECH264 video;
    int coding = AVVIDEO_H264;
    file->GetVideoDecode(&coding);
    video.SetHevc(coding == AVVIDEO_HEVC);
    video.Open(0);
    PlayOn(file.get(), &video, audio.get());

    const uint64_t span = info.lastFrameTime > info.firstFrameTime
                              ? info.lastFrameTime - info.firstFrameTime
                              : 0;
    const uint64_t target = info.firstFrameTime + span / 256 * seekFraction;
    video.Flush();
    file->SeekIFrame(static_cast<uint32_t>(target), static_cast<uint32_t>(target >> 32), 0);
    PlayOn(file.get(), &video, audio.get());
    file->Close();
    return 0;
}
