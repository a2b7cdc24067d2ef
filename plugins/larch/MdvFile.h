#pragma once

// The file library of ".mdv" recordings: open, read frame by frame, seek through the index
// and close, over a read-only file descriptor. Diagnostics go to the standard output.
// The library never writes: recordings are only ever opened for reading.

#include <cstdint>
#include <memory>
#include <vector>

#include "MdvFormat.h"
#include "ReadOnlyFile.h"

// One index entry as read (the 12 bytes at the end of an entry are not used).
struct MdvIndexEntry {
    int type = -1;  // by its tag, -1 for an unknown tag
    uint32_t channel = 0;
    uint64_t time = 0;    // microseconds
    uint32_t offset = 0;  // of the frame header
};

// The library's context for one open file.
struct MdvFile {
    int mode = 0;  // 0 reading
    ReadOnlyFile file;
    int64_t position = 0;    // of the next frame header
    uint32_t totalSize = 0;  // as the information block gives it
    int64_t cursor = 0;      // index entry of the next key frame
    int64_t count = 0;       // index entries; 0 without an index
    std::vector<MdvIndexEntry> index;
    bool hasInfo = false;  // signature, marker and information block were read
    uint8_t info[kMdvInfoSize] = {};
};

// Results of MdvReadFrame.
constexpr int kMdvReadOk = 0;
// Nothing more to read (end of the file, or a read error).
constexpr int kMdvReadEnd = -1;
// The header at the position is no frame: an unknown tag, or a payload that does not fit
// the caller's buffer or the file. MdvResync finds the next frame.
constexpr int kMdvReadBadFrame = -2;

// Mode 0 opens for reading; any other mode fails (this library writes nothing). A file
// without the signature opens without information block or index (hasInfo false). 0 or -1.
int MdvOpen(std::unique_ptr<MdvFile>* context, const char* path, int mode);
// Closes and frees; 0, or -1 when nothing was open.
int MdvClose(std::unique_ptr<MdvFile>* context);
// True when the file starts with the signature.
bool MdvHasSignature(const char* path);

// Reads the frame at the position into `buffer`; *length gives the buffer's size and
// receives the payload's. On success the position moves past the frame and, with an
// index, a key frame moves the cursor on. On failure the position stays.
int MdvReadFrame(MdvFile* s, uint8_t* buffer, uint32_t* length, int* channel, int* type,
                 uint64_t* time);
// Moves the position to the next frame header after it whose tag, channel and length are
// plausible for a buffer of `bufferSize` bytes; 0, or -1 (position at the end) when none.
int MdvResync(MdvFile* s, uint32_t bufferSize);

// Indexes a recording in memory from its frame headers, up to its last whole frame: every
// key frame becomes an entry. For a recording that has no index (one never closed) or whose
// index reaches past the end of the file (one that lost its tail). `*lastVideoTime`
// receives the time of the last whole video frame (0 when none). The number of entries.
int64_t MdvRebuildIndex(MdvFile* s, uint32_t bufferSize, uint64_t* lastVideoTime);
// True when the file ends before what its information block and index describe: the total
// size lies past the end, or the last index entry does not lead to a whole frame of its
// own. A closed recording that lost its tail.
bool MdvTailMissing(const MdvFile* s);
// True when index entry `i` is a key frame of `channel` that leads to the frame it names.
bool MdvIsKeyEntry(const MdvFile* s, int64_t i, int channel);
// The first key-frame entry of a channel whose offset points at a frame; -1 when none.
int64_t MdvFirstKeyEntry(const MdvFile* s, int channel);
// Positions at the first key frame of a channel; 0 or -1.
int MdvSeekChannelStart(MdvFile* s, int channel);
// Positions at the latest key frame of the channel at or before `time` (microseconds);
// 0, or -1 with the position unchanged (no index, no such key frame, channel above 15).
int MdvSeek(MdvFile* s, int channel, uint64_t time);
// Positions at the first frame (cursor 0); 0, or -1 without a signature.
int MdvSeekDataStart(MdvFile* s);

// Prints the context, headed by `what`.
void MdvPrintContext(const MdvFile* s, const char* what);
