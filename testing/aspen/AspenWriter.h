#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "AspenFileMap.h"
#include "AspenRecording.h"
#include "GpsRoute.h"

// Writes AVI-family recordings the way the recorders do:
//
//   0     "RIFF" size "AVI "
//   12    "LIST" size "hdrl": "avih" (56 bytes: the standard 40, then the recorder's 16-byte
//         record header), the video "strl" ("strh" 56, "strf" 40), then the audio "strl",
//         whose "strh" lands 212 bytes and whose "strf" 276 bytes into the list
//   ...   "LIST" size "INFO" with the recorder's 244-byte information block
//   ...   "JUNK" up to 2036
//   2036  "LIST" size "movi"; chunks from 2048: "00dc" video, "01wb"/"02wb" audio,
//         "00tx" text, each padded to an even length
//   end   "idx1": 16-byte entries (id, flags 0x10 for key frames and audio, absolute
//         offset of the chunk header, payload size)
//
// Record header (16 bytes): unclosed, video channel, audio mask, alarm, composite, frame
// rate, video standard (1 PAL), encryption; u32 start and u32 stop in seconds since 1970.
class AspenWriter {
public:
    static constexpr uint32_t kMoviListOffset = 2036;
    static constexpr uint32_t kMoviDataOffset = 2048;
    static constexpr uint32_t kAudioStrhInHdrl = 212;
    static constexpr uint32_t kAudioStrfInHdrl = 276;
    static constexpr uint32_t kInfoBlockSize = 244;
    static constexpr uint32_t kTextRecordSize = 432;
    // Sizes an unclosed recording keeps in its RIFF and "movi" headers.
    static constexpr uint32_t kProvisionalSize = 4278185987u;

    // Empty when the recording can be written, else what is wrong with it.
    static std::string Validate(const AspenRecording& rec);
    // The whole file in memory, and where everything sits.
    static bool Build(const AspenRecording& rec, std::vector<uint8_t>* bytes, AspenFileMap* map,
                      std::string* error = nullptr);
    // Builds and writes the file (replacing it).
    static bool Write(const std::string& path, const AspenRecording& rec,
                      AspenFileMap* map = nullptr, std::string* error = nullptr);

    // A 432-byte text chunk: the sentence NUL-filled to 256 bytes, ten 16-byte G-sensor
    // entries (u32 0, u32 0, i16 divisor 1024, i16 x, y, z), "text end" at 416.
    static std::vector<uint8_t> TextRecord(const std::string& sentence,
                                           const std::vector<GSensorSample>& samples);
    // The wave format tag of a coding (0 for none).
    static uint16_t WaveTag(AspenAudio audio);
    static const char* AudioName(AspenAudio audio);
    static bool AudioFromName(const std::string& name, AspenAudio* audio);
};
