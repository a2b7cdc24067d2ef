#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "SystemTime.h"

// Audio codings of the AVI-family recordings and their wave format tags.
enum class AspenAudio {
    None,   // no audio stream at all
    Pcm,    // tag 1, 16-bit
    G711A,  // tag 6
    G711U,  // tag 7
    Aac,    // tag 0x00FF, ADTS frames
};

// A chunk put into the data as it is, before video frame `beforeFrame` (at the end when
// that is past the last frame): unknown ids, oversized chunks, a stray stream.
struct AspenExtraChunk {
    int beforeFrame = 0;
    std::string id;  // four characters
    std::vector<uint8_t> payload;
    bool indexed = false;  // listed in "idx1" (closed files only)
    uint32_t indexFlags = 0;
};

// Everything one AVI-family recording file holds. A recorder writes one such file per
// camera channel.
struct AspenRecording {
    std::shared_ptr<const VideoClip> video;  // H.264; the layout carries nothing else
    int frameCount = -1;                     // the clip's first frames; -1 = all of them

    AspenAudio audio = AspenAudio::Pcm;
    int audioRate = 8000;
    int audioChannels = 1;
    // 1 or 2. A second stream ("02wb") carries the tone an octave up; the header declares
    // it after the first.
    int audioStreams = 1;

    // Text chunks along the route, one per fix within the video's length: the "$GPRMC"
    // sentence and, when gsensorInText, the fix's G-sensor samples (432 bytes in all).
    const GpsRoute* route = nullptr;
    bool gsensorInText = true;
    std::string talker = "GP";
    std::map<int, std::string> sentenceOverride;  // fix number -> sentence written as is

    // The recorder's record header inside the main AVI header.
    SYSTEMTIME start{2024, 5, 2, 14, 8, 30, 0, 0};  // wall clock, stored as seconds since 1970
                                                    // without a zone
    int channel = 0;
    bool alarm = false;

    // A closed file has its final header and "idx1"; an unclosed one is what a recorder
    // leaves when it loses power: provisional sizes and counts, no index.
    bool closed = true;
    bool withInfoList = true;  // the recorder's "INFO" list
    std::string licenseId = "KV-DEMO-0001";
    std::string appVersion = "APP V2.3.1";
    std::string mcuVersion = "MCU V1.0.4";
    std::string cameraVersion = "CAM V1.1";

    std::string videoChunkId = "00dc";  // or "00db"
    std::vector<AspenExtraChunk> extraChunks;

    int FrameCount() const;
    int64_t FramePeriodUs() const;
    int64_t DurationUs() const { return FrameCount() * FramePeriodUs(); }
};
