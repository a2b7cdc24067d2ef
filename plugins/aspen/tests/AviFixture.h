#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small hand-made AVI-family files for the reader's tests: a header list whose first stream
// header sits where the recorders put it (212 bytes into the list), a "movi" list of video,
// audio and text chunks, and an optional "idx1". Build() also reports where each structure
// starts and where each size or offset field sits, for the damaged-file tests.
class AviFixture {
public:
    struct Chunk {
        std::string id;  // "00dc", "01wb", "00tx", ...
        std::vector<uint8_t> payload;
        bool key = false;
    };
    struct Layout {
        std::vector<size_t> boundaries;    // offsets where a structure starts
        std::vector<size_t> fieldOffsets;  // u32 size and offset fields
        std::vector<size_t> chunkOffsets;  // header offset of each chunk, in order
        size_t moviOffset = 0;
    };

    uint32_t framePeriod = 40000;
    uint32_t recordStart = 0;  // UNIX time in the recorder's record header
    uint16_t audioTag = 1;
    uint16_t audioChannels = 1;
    uint32_t audioRate = 8000;
    uint32_t audioThirdWord = 16000;
    bool withIndex = true;
    bool unsetMoviSize = false;  // a recording that was never closed
    size_t junkBytes = 1500;     // padding before the "movi" list
    bool threeByteStartCodes = false;

    // A video frame: an SPS, PPS and IDR slice for a key frame, one non-IDR slice otherwise.
    void AddVideo(bool key, size_t size = 300);
    void AddAudio(int stream, size_t size = 320);
    void AddText(const std::vector<uint8_t>& payload);
    void AddRaw(const std::string& id, const std::vector<uint8_t>& payload, bool key = false);

    std::vector<uint8_t> Build(Layout* layout = nullptr) const;
    bool Write(const std::string& path, Layout* layout = nullptr) const;

    std::vector<Chunk> chunks;
};

// A 432-byte text chunk: the sentence, then ten G-sensor entries whose x, y and z sit at
// entry offsets 10, 12 and 14, and "text end" at 416. `withSensor` false gives the sentence
// alone.
std::vector<uint8_t> MakeTextPayload(const std::string& sentence, bool withSensor,
                                     int16_t xBase = 0);
// The sentence with its "*hh" checksum appended.
std::string WithNmeaChecksum(const std::string& body);
