#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Halvor.h"
#include "NewFile.h"

// One ASF file being written: a header object (file properties, one stream-properties
// object per stream, an empty header extension), a data object of fixed-size packets with
// multiple payloads, and a simple index of the first video stream's key frames (one entry a
// second) that players seek with. The header is written by Begin with placeholders and
// rewritten in place by End. The file is written under a temporary name beside its own and
// appears under its own name only when End finished it: a writer that fails, or goes away
// unfinished, leaves nothing.
class CAsfWriter {
public:
    static constexpr uint32_t kPacketSize = 3200;
    static constexpr uint32_t kPrerollMs = 3100;

    CAsfWriter() = default;
    CAsfWriter(const CAsfWriter&) = delete;
    CAsfWriter& operator=(const CAsfWriter&) = delete;

    // Starts a new file for `path`; HALVOR_OK, HALVOR_E_EXISTS (the name is taken) or
    // HALVOR_E_IO (the folder takes no file).
    int Create(const std::string& path, int64_t creationSeconds);
    int AddVideo(const AsfVideoParams& params, uint32_t* streamId);
    int AddAudio(const AsfAudioParams& params, uint32_t* streamId);
    int AddBinary(const void* block, uint32_t size, uint32_t* streamId);
    int Begin();
    int WriteFrame(uint32_t streamId, uint64_t timeMs, const void* data, uint32_t length, bool key);
    // Finishes the file and puts it under its name (never over a file that took the name in
    // the meantime): HALVOR_OK, HALVOR_E_EXISTS or HALVOR_E_IO.
    int End();
    // Why the last call failed ("<path>: No space left on device").
    const std::string& Error() const { return m_error; }

private:
    enum class Kind { Video, Audio, Command };
    struct Stream {
        Kind kind;
        std::vector<uint8_t> typeSpecific;
        uint8_t objectNumber = 0;
        uint64_t lastTimeMs = 0;
        bool written = false;
        uint32_t bitRate = 0;
    };

    int AddStream(Kind kind, std::vector<uint8_t> typeSpecific, uint32_t bitRate,
                  uint32_t* streamId);
    std::vector<uint8_t> BuildHeader() const;
    std::vector<uint8_t> BuildIndex() const;
    // Adds one payload (a whole frame or a fragment) to the open packet.
    void AddPayload(uint32_t streamNumber, bool key, uint8_t objectNumber, uint32_t objectSize,
                    uint32_t offset, uint32_t presentationMs, const uint8_t* data, uint32_t length);
    bool FlushPacket();
    bool WriteAll(const void* data, size_t size);
    int Fail(int result, const std::string& error);

    CNewFile m_file;
    std::string m_error;
    int64_t m_creationSeconds = 0;
    uint8_t m_fileId[16] = {};
    std::vector<Stream> m_streams;
    bool m_begun = false;
    bool m_ended = false;
    bool m_failed = false;
    uint64_t m_headerSize = 0;
    uint64_t m_packets = 0;
    uint64_t m_maxTimeMs = 0;
    uint64_t m_indexSize = 0;
    // Key frames of the first video stream: presentation time (preroll included) and the
    // packet their first payload is in.
    std::vector<std::pair<uint32_t, uint32_t>> m_keyFrames;
    // The packet being filled: its payloads and the send time of its first payload.
    std::vector<uint8_t> m_payloads;
    int m_payloadCount = 0;
    uint32_t m_packetSendMs = 0;
};
