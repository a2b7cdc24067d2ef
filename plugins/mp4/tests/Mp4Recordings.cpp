/*
 * Helpers shared by the MP4 reader's tests. They write a planned recording through the mp4rec
 * writer and fail the test on an error, and they read frames from a CRecFile until it reports the
 * end. Each delivered frame's bytes are copied into a DeliveredFrame, and the frames can be split
 * into video and audio. The delivered video is then decoded with ClipDecoder into the picture
 * numbers the writer stamped into it.
 */
#include "Mp4Recordings.h"

#include <gtest/gtest.h>

#include "ClipDecoder.h"
#include "RecFile.h"

void WriteRecordingOrFail(const std::string& path, const mp4rec::Mp4RecordingPlan& plan,
                          mp4rec::Mp4WrittenRecording* written) {
    std::string error;
    // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed write unless it checks for fatal failures.
    ASSERT_TRUE(mp4rec::WriteMp4Recording(path, plan, written, &error)) << error;
}

mp4rec::Mp4RecordingPlan SmallPlan(VideoCodec codec, int frames, int gop) {
    mp4rec::Mp4RecordingPlan plan;
    plan.video.codec = codec;
    plan.video.frameCount = frames;
    plan.video.gop = gop;
    // Multiplying before dividing keeps whole milliseconds; for example, 50 frames at 25 fps give
    // 50 × 1000 / 25 = 2000 ms of sound.
    plan.audio.durationMs = frames * 1000 / plan.video.fps;
    return plan;
}

DeliveredFrame Copy(const AVFrameRecord& frame) {
    DeliveredFrame d;
    d.type = frame.type;
    d.time = frame.time;
    // The bytes are copied into the DeliveredFrame's own vector; a null pointer or zero length
    // leaves `data` empty.
    if (frame.data && frame.length)
        d.data.assign(frame.data, frame.data + frame.length);
    return d;
}

std::vector<DeliveredFrame> ReadAll(CRecFile* file, size_t limit) {
    std::vector<DeliveredFrame> frames;
    for (size_t i = 0; i < limit; ++i) {
        AVFrameRecord out{};
        AVFrameRecord request{};
        // The zeroed request asks for the default frame type; the first nonzero return ends the
        // read.
        if (file->ReadFrame(&out, &request) != 0)
            break;
        frames.push_back(Copy(out));
    }
    return frames;
}

std::vector<DeliveredFrame> VideoOf(const std::vector<DeliveredFrame>& frames) {
    std::vector<DeliveredFrame> out;
    for (const DeliveredFrame& f : frames) {
        // Key frames and other video frames both count as video; any other type is left out.
        if (f.type == AVFRAME_VIDEO_KEY || f.type == AVFRAME_VIDEO)
            out.push_back(f);
    }
    return out;
}

std::vector<DeliveredFrame> AudioOf(const std::vector<DeliveredFrame>& frames) {
    std::vector<DeliveredFrame> out;
    for (const DeliveredFrame& f : frames) {
        if (f.type == AVFRAME_AUDIO)
            out.push_back(f);
    }
    return out;
}

std::vector<int> DecodePictures(VideoCodec codec, const std::vector<DeliveredFrame>& video,
                                int* failures) {
    ClipDecoder decoder(codec);
    std::vector<DecodedPicture> pictures;
    int refused = 0;
    for (const DeliveredFrame& f : video) {
        // A refused access unit is only counted, so decoding goes on with the next one.
        if (!decoder.Decode(f.data.data(), f.data.size(), &pictures))
            ++refused;
    }
    // Flush runs after the last unit so that pictures the decoder has not yet output are still
    // added to the list.
    decoder.Flush(&pictures);
    if (failures)
        *failures = refused;
    std::vector<int> numbers;
    for (const DecodedPicture& p : pictures)
        numbers.push_back(p.corrupt ? -1 : p.frameNumber);
    return numbers;
}
