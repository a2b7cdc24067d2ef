#pragma once

// Writes ".mdv" recordings as the recorders do: the "h264/g711" signature, the information
// marker and block, an index of 32-byte entries from 4096 and the frames, each behind a
// 24-byte header, from 0x401000 on. The layout is written here on its own, independently of
// the reader, so that tests meet two implementations of one format.

#include <cstdint>
#include <string>
#include <vector>

namespace mdvrec {

constexpr int64_t kIndexOffset = 4096;
constexpr int kIndexEntrySize = 32;
constexpr int64_t kFrameOffset = 0x401000;
constexpr int kFrameHeaderSize = 24;
// Offsets of the information block's fields in the file (the block starts at 24).
constexpr int64_t kInfoOffset = 24;
constexpr int64_t kInfoDuration = kInfoOffset + 0;
constexpr int64_t kInfoIndexCount = kInfoOffset + 4;
constexpr int64_t kInfoTotalSize = kInfoOffset + 60;
constexpr int64_t kInfoStart = kInfoOffset + 64;
constexpr int64_t kInfoEnd = kInfoOffset + 72;

enum class FrameKind { Key, Video, Audio, Info };

// One frame as written.
struct MdvFrameRecord {
    FrameKind kind = FrameKind::Video;
    uint32_t channel = 0;
    uint64_t time = 0;    // microseconds since 1970
    int64_t offset = 0;   // of its header
    uint32_t length = 0;  // payload
};

struct MdvWriterOptions {
    bool index = true;             // false: the information block's count stays 0
    bool indexEveryFrame = false;  // index every frame, not only the key frames
};

class MdvWriter {
public:
    MdvWriter() = default;
    ~MdvWriter();
    MdvWriter(const MdvWriter&) = delete;
    MdvWriter& operator=(const MdvWriter&) = delete;

    // Creates the file as a recorder starts a recording: signature, marker, an information
    // block holding the start (and the start as its end) and an empty index.
    bool Open(const std::string& path, uint64_t startSeconds, const MdvWriterOptions& options = {});
    bool WriteFrame(FrameKind kind, uint32_t channel, uint64_t time, const void* payload,
                    size_t size);
    // Bytes that are no frame (damage, padding).
    bool WriteRaw(const void* data, size_t size);
    // Finishes as a recorder closing the file: the index and the information block with
    // duration, entry count, total size and the end time.
    bool Close(uint64_t endSeconds);
    // Stops as a recorder that lost power: the header stays as written at Open.
    bool Abandon();

    const std::vector<MdvFrameRecord>& Frames() const { return m_frames; }
    int64_t Size() const { return m_size; }

private:
    bool WriteAt(int64_t offset, const void* data, size_t size);

    int m_fd = -1;
    MdvWriterOptions m_options;
    uint64_t m_startSeconds = 0;
    std::vector<MdvFrameRecord> m_frames;
    std::vector<size_t> m_indexed;  // into m_frames
    int64_t m_size = 0;
};

// The four-character tag of a frame kind.
const char* FrameTag(FrameKind kind);

// "R%04d%02d%02d-%02d%02d%02d%c00%02d-%02X.264": the recorder's name for a recording that
// starts at `year`..`second`; the 17th character is 'N' for a normal recording and 'E' for
// an event, then the frame rate (two digits) and the channel mask (two hex digits).
std::string MdvRecordingName(int year, int month, int day, int hour, int minute, int second,
                             bool event, int fps, uint32_t channelMask);

}  // namespace mdvrec
