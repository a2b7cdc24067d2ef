#pragma once

#include <cstddef>
#include <cstdint>

class ReadOnlyFile;

// Finds chunk headers ('0', stream digit, "dc"/"db"/"wb"/"tx", u32 length) in the data
// byte by byte and copies their payloads. Reading stops at a limit (the end of the "movi"
// data), so the index that follows is never taken for frames.
class AviScanner {
public:
    static constexpr size_t kBufferSize = 2048;

    enum class Kind { kNone = 0, kVideo = 1, kAudio = 2, kText = 3 };
    enum class Result { kPacket, kTooLarge, kLimit, kEnd };

    struct Packet {
        Kind kind = Kind::kNone;
        int stream = 0;       // the chunk id's digit
        uint32_t length = 0;  // payload bytes
    };

    void Open(const ReadOnlyFile* file, int64_t start, int64_t limit);
    void Close();
    // Continues at a chunk header (or anywhere: the scanner resynchronises).
    void Seek(int64_t offset);

    // Scans to the next chunk and copies its payload into `dest`. kTooLarge leaves the
    // scanner before that payload with `packet` filled: call again with a larger buffer, or
    // SkipPayload.
    Result Step(uint8_t* dest, size_t capacity, Packet* packet);
    // After kTooLarge: whether the payload lies wholly before the limit and the end of the
    // file as it is now (else the copy could only fail).
    bool PayloadInFile() const;
    void SkipPayload();

private:
    enum State {
        kRefill,
        kSync,
        kDigit,
        kKind,
        kSawD,
        kLen0,
        kLen1,
        kLen2,
        kLen3,
        kCopy,
        kSawT,
        kSawW
    };

    bool Refill(Result* why);
    Result CopyPayload(uint8_t* dest, Packet* packet);

    const ReadOnlyFile* m_file = nullptr;
    int m_state = kSync;
    size_t m_pos = 0;
    size_t m_count = 0;
    uint8_t m_buffer[kBufferSize] = {};
    int m_digit = 0;
    Kind m_kind = Kind::kNone;
    uint32_t m_length = 0;
    int64_t m_consumed = 0;  // file position of the next refill
    int64_t m_limit = 0;
};
