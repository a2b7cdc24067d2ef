#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ReadOnlyFile;

// One 16-byte "idx1" entry: chunk id, flags (nonzero = key frame), the absolute file offset
// of the chunk's header and the chunk size.
struct AviIndexEntry {
    char id[4];
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
};

// The result of the RIFF walk at open: the header fields the reader uses and the video
// table. Every size and offset read from the file is checked against the real file size.
class AviIndex {
public:
    static constexpr size_t kReadSize = 2048;

    // Walks the top-level chunks. False (nothing kept) when the file is shorter than one
    // read buffer or is no RIFF "AVI" file.
    bool Walk(const ReadOnlyFile& file);
    // Builds the video table from the chunks of a recording that has no index (never
    // closed): scans from the start of the "movi" data and takes key flags from the NAL
    // types. Runs at most once; true when the table holds an entry afterwards.
    bool Rebuild(const ReadOnlyFile& file);
    // Completes the video table of a closed recording whose "idx1" lost its tail: the chunks
    // behind the last indexed video chunk are scanned as Rebuild scans a recording without
    // an index. Nothing happens when the "idx1" is whole. Runs at most once.
    void ScanUnindexedTail(const ReadOnlyFile& file);
    void Reset();

    uint32_t FramePeriod() const;  // microseconds
    uint32_t TotalFrames() const;
    uint32_t RecordStartTime() const;  // UNIX time of the recorder's record header
    uint16_t AudioFormatTag() const;
    uint16_t AudioChannels() const;
    uint32_t AudioSamplesPerSec() const;
    uint32_t AudioThirdWord() const;
    int VideoCoding() const { return m_videoCoding; }

    // Where frame reading starts and where it must stop: the "movi" data when the walk
    // found it, else everything after the header list.
    int64_t DataStart() const { return m_dataStart; }
    int64_t DataEnd() const { return m_dataEnd; }
    int64_t FileSize() const { return m_fileSize; }

    bool HasHeaderList() const { return m_hdrlPos >= 0; }
    bool HasMovi() const { return m_moviPos >= 0; }
    bool HasIdx1() const { return m_idx1Pos >= 0; }
    // True when the "movi" list of a closed recording reaches past the end of the file: the
    // recording lost its tail after it was closed.
    bool DataCutShort() const;
    // The video entries whose chunks lie wholly inside the file.
    size_t WholeVideoEntries() const;

    std::vector<AviIndexEntry> m_video;
    std::vector<AviIndexEntry> m_text;  // flags = number of video entries before it
    size_t m_cursor = 0;                // index of the next video entry to hand out

private:
    void TakeHeaderList(const uint8_t* chunk, size_t available);
    void TakeInfoList(const uint8_t* chunk, size_t available, uint32_t size);
    void TakeIdx1(const ReadOnlyFile& file, int64_t offset, uint32_t size);
    // Appends the video chunks of [offset, end) to the table, key flags from their NAL
    // types, until the data ends or a chunk is cut short.
    void ScanChunks(const ReadOnlyFile& file, int64_t offset, int64_t end, bool codingKnown);
    // The coding of the video in the chunk an entry points at.
    bool ProbeCoding(const ReadOnlyFile& file, const AviIndexEntry& entry);

    int64_t m_fileSize = 0;
    int64_t m_hdrlPos = -1;
    uint32_t m_hdrlSize = 0;
    int64_t m_moviPos = -1;
    uint32_t m_moviSize = 0;
    int64_t m_idx1Pos = -1;
    uint32_t m_idx1Size = 0;
    int64_t m_dataStart = 0;
    int64_t m_dataEnd = 0;
    bool m_idx1CutShort = false;  // "idx1" claims more entries than the file holds
    bool m_rebuilt = false;
    bool m_tailScanned = false;
    int m_videoCoding = 0;
    uint8_t m_mainHeader[40] = {};
    uint8_t m_recordHeader[16] = {};
    uint8_t m_info[244] = {};
    uint32_t m_streamWords[3] = {};
    uint8_t m_streamFormat[12] = {};
};
