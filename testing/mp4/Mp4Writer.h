#pragma once

// Writes MP4 recordings for the MP4 plug-in's tests with libavformat's mov muxer, from our
// own encoded clips: an H.264 or HEVC video track and an AAC audio track, as a recorder
// that writes MP4 stores them (parameter sets in the decoder configuration record, samples
// as length-prefixed NAL units).

#include <cstdint>
#include <string>
#include <vector>

#include "AudioEncoder.h"
#include "ClipEncoder.h"

namespace mp4rec {

struct Mp4RecordingPlan {
    bool withVideo = true;
    ClipSpec video;  // codec, picture size, rate, length, key-frame distance, slices
    bool withAudio = true;
    // AAC (the codec field is ignored); its length may differ from the video's.
    AudioSpec audio{AudioCodec::AacAdts, 16000, 1, 1000};
    // Seconds since 1970 (UTC) for the movie header; negative: none (written as 0).
    int64_t creationTime = -1;
    // Bytes of each NAL length field, 1, 2 or 4 (H.264 only; HEVC always has 4).
    int lengthSize = 4;
    // Keep the parameter sets inside the key-frame samples as well.
    bool parameterSetsInSamples = false;
    // An SEI unit opens every key-frame sample.
    bool seiBeforeKeyFrames = false;
    // Every video sample marked as a sync sample (the movie then has no sync-sample table).
    bool everySampleSync = false;
    // Time scale of the video track; 0 leaves it to the muxer.
    int videoTimeScale = 0;
    // Video frames written from the start of the clip; 0: all of them.
    int frameLimit = 0;
    // Frames at times of their own (a variable or broadcast rate): frame n at frameTicks[n]
    // units of tickNum / tickDen seconds. Empty: frame n at n / fps. Only for clips whose
    // decode order is their presentation order.
    int tickNum = 1;
    int tickDen = 0;
    std::vector<int64_t> frameTicks;
    // False: the file is cut before its movie box, as a recorder leaves it on power loss.
    bool closed = true;
    // The movie box written before the samples (moved there when the file is finished), as
    // recorders and tools that prepare files for streaming leave them.
    bool movieBoxFirst = false;
    // Fragmented, as cameras that stream or must survive a power loss write it: an empty
    // movie box first, then a fragment ("moof" with its "tfdt" and "trun" boxes, then the
    // samples) from each key frame on. Such a movie carries no edit list: the video's decode
    // times start at 0, so a stream that reorders frames presents its pictures late by its
    // decode delay (positive composition offsets), unless the runs hold signed offsets.
    bool fragmented = false;
    bool signedCompositionOffsets = false;
};

// One sample as written.
struct Mp4WrittenSample {
    int64_t timeUs = 0;  // when the file presents it
    bool key = false;
    int frameNumber = 0;  // video: the picture's number in the clip
    int samples = 0;      // audio: samples per channel
};

struct Mp4WrittenRecording {
    std::vector<Mp4WrittenSample> video;
    std::vector<Mp4WrittenSample> audio;
    int audioSampleRate = 0;
    int audioChannels = 0;
};

// Writes the planned recording to `path`. False, with the reason in `error`, when a clip
// cannot be made or the muxer fails.
bool WriteMp4Recording(const std::string& path, const Mp4RecordingPlan& plan,
                       Mp4WrittenRecording* written = nullptr, std::string* error = nullptr);

// The avcC record for parameter sets given as Annex-B units.
std::vector<uint8_t> MakeAvcConfig(const std::vector<std::vector<uint8_t>>& sps,
                                   const std::vector<std::vector<uint8_t>>& pps, int lengthSize);
// A two-byte AudioSpecificConfig for AAC-LC.
std::vector<uint8_t> MakeAacConfig(int sampleRate, int channels);

}  // namespace mp4rec
