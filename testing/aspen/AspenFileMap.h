#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class AspenChunkKind { Video, Audio, Text, Extra };

// One chunk of the "movi" data as written.
struct AspenChunk {
    AspenChunkKind kind = AspenChunkKind::Video;
    std::string id;
    uint64_t offset = 0;  // of the chunk header
    uint32_t size = 0;    // payload bytes, without the pad byte
    bool key = false;     // video key frame
    int number = 0;       // video frame, audio frame of its stream, or fix number
    int stream = 0;       // audio stream (1 or 2)
    int64_t timeUs = 0;   // video: frame x period; audio: first sample; text: the fix
};

// Where everything sits in a written file, so tests can check the layout and damage it:
// truncate at each boundary, or overwrite a size or offset field.
struct AspenFileMap {
    struct Field {
        std::string name;  // "RIFF.size", "avih.totalFrames", "chunk[3].size", "idx1[0].offset"
        uint64_t offset = 0;
        int width = 4;
    };
    struct Boundary {
        std::string name;  // the structure that starts here ("end" for the file's end)
        uint64_t offset = 0;
    };

    uint64_t fileSize = 0;
    uint64_t hdrlOffset = 0;
    uint64_t audioStrhOffset = 0;  // 0 without audio
    uint64_t infoOffset = 0;       // 0 without the INFO list
    uint64_t junkOffset = 0;
    uint64_t moviOffset = 0;
    uint64_t moviDataOffset = 0;
    uint64_t idx1Offset = 0;  // 0 when the file has no index
    uint32_t idx1Entries = 0;
    std::vector<AspenChunk> chunks;
    std::vector<Boundary> boundaries;  // in file order
    std::vector<Field> fields;

    int Count(AspenChunkKind kind) const;
    const Field* FindField(const std::string& name) const;

    // A damaged-file table's worth of sites: every header structure and field, and of the
    // chunks and index entries only the first and last `perEnd` (the middle ones repeat).
    std::vector<Boundary> SelectedBoundaries(int perEnd) const;
    std::vector<Field> SelectedFields(int perEnd) const;
};
