#pragma once

// The engine's AVI writer: one RIFF "AVI " file with one video stream, PCM audio tracks and
// text chunks. The first 2048 bytes are kept for the header, chunks are appended after
// them, the index is kept in memory and written with the final header when the file is
// closed. A file that was never closed keeps a provisional header that players still read.
//
// Every function reports failure by its result and leaves the reason in the file
// object's own error code (AviGetError); nothing ends the process.

#include <cstdint>
#include <memory>
#include <vector>

// Error codes, in the order of their texts (AviErrorText).
enum AviError : int {
    AVI_ERR_NONE = 0,
    AVI_ERR_SIZELIMIT = 1,
    AVI_ERR_OPEN = 2,
    AVI_ERR_READ = 3,
    AVI_ERR_WRITE = 4,
    AVI_ERR_WRITE_INDEX = 5,
    AVI_ERR_CLOSE = 6,
    AVI_ERR_NOT_PERM = 7,
    AVI_ERR_NO_MEM = 8,
    AVI_ERR_NO_AVI = 9,
    AVI_ERR_NO_HDRL = 10,
    AVI_ERR_NO_MOVI = 11,
    AVI_ERR_NO_VIDS = 12,
    AVI_ERR_NO_IDX = 13,
    AVI_ERR_UNKNOWN = 14,
};

constexpr int kAviMaxAudioTracks = 8;
constexpr uint32_t kAviHeaderBytes = 2048;
// The offset of the "movi" list; its data follows at kAviHeaderBytes.
constexpr uint32_t kAviMoviListOffset = 2036;
// What the RIFF and "movi" sizes say until the file is closed.
constexpr uint32_t kAviProvisionalSize = 4278185987u;
// Nothing is written past this offset (the RIFF size stays below 4 GiB with room to spare).
constexpr uint32_t kAviMaxFileBytes = 0xFEFFF7FFu;
// Index flag of a key frame.
constexpr uint32_t kAviKeyFrameFlag = 0x10;
// The flags word of the final audio stream header: a mark of this writer, clear of the bits
// readers act on (stream disabled, palette changes).
constexpr uint32_t kAviAudioHeaderMark = 0x4B560000u;

#pragma pack(push, 1)
// One index entry, also the layout of the file's "idx1" entries.
struct AviIndexEntry {
    char tag[4];
    uint32_t flags;
    uint32_t offset;  // of the chunk's tag, from the start of the file
    uint32_t length;  // data bytes, without the pad byte
};
#pragma pack(pop)
static_assert(sizeof(AviIndexEntry) == 16);

struct AviAudioTrack {
    int format = 0;
    int channels = 0;
    int samplesPerSec = 0;
    int bitsPerSample = 0;
    int byteRateValue = 0;  // bits per second: the header's rate fields take it / 8
    uint64_t audioBytes = 0;
    int chunkCount = 0;
    char tag[4] = {};  // "01wb" for track 1
};

// One output file. Made by AviOpenOutputFile and finished by AviClose; destroying an
// object that was not closed only closes its descriptor.
struct AviFile {
    AviFile() = default;
    ~AviFile();
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    int fd = -1;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    // The video rate as an exact fraction (frames per second = rateNum / rateDen), used in
    // place of frameRate for the stream's timing when rateDen is not 0.
    uint32_t rateNum = 0;
    uint32_t rateDen = 0;
    char codec[8] = {};
    int videoFrames = 0;
    uint32_t lastFramePosition = 0;
    uint32_t lastFrameLength = 0;
    uint32_t largestChunk = 0;
    AviAudioTrack tracks[kAviMaxAudioTracks];
    int audioTracks = 0;
    int currentTrack = 0;                 // 0-based
    uint32_t position = kAviHeaderBytes;  // where the next chunk goes
    uint32_t moviEnd = 0;                 // the end of the chunks, once the index follows
    std::vector<AviIndexEntry> index;
    int rangeStart = 0;  // seconds since 1970, written into the final header
    int rangeEnd = 0;
    int audioBuffer = 0;  // the recording's audio frame bytes, written into the final header
    int error = AVI_ERR_NONE;
    int systemError = 0;  // errno of the first write, cut or close the system refused
};

// Creates (or truncates) the file at exactly `path` with the usual permissions (0666 less
// the process's creation mask) and writes the 2048-byte header area. Null on failure, with
// AVI_ERR_OPEN or AVI_ERR_WRITE in *error and the system's errno in *systemError when given.
std::unique_ptr<AviFile> AviOpenOutputFile(const char* path, int* error = nullptr,
                                           int* systemError = nullptr);
// Stores the video values (codec: the first four characters; none for a text starting with
// "RGB") and rewrites the provisional header. 0 or -1.
int AviSetVideo(AviFile* file, int width, int height, double frameRate, const char* codec);
// Adds an audio track and rewrites the provisional header. 0 or -1 (AVI_ERR_UNKNOWN past
// kAviMaxAudioTracks).
int AviSetAudio(AviFile* file, int channels, int samplesPerSec, int bitsPerSample, int format,
                int byteRateValue);
// Changes the format of the current audio track once the decoded samples' real format is
// known; the final header carries it. 0 or -1.
int AviUpdateAudio(AviFile* file, int channels, int samplesPerSec, int bitsPerSample);
// Appends a "00dc" chunk (index flag kAviKeyFrameFlag when `keyFrame`). 0 or -1.
int AviWriteFrame(AviFile* file, const uint8_t* data, uint32_t length, int keyFrame);
// Appends a chunk of the current audio track. 0 or -1.
int AviWriteAudio(AviFile* file, const uint8_t* data, uint32_t length);
// Appends a text chunk ("02tx" with one audio track, see AviTextTag). 0 or -1.
int AviWriteText(AviFile* file, const uint8_t* data, uint32_t length);
// The tag of text chunks: "0Ntx" with N the first stream number the header does not declare
// (1 + the audio tracks), so that players skip them while the recorders' readers, which
// take any "0?tx" chunk for text, still find them.
void AviTextTag(const AviFile& file, char (&tag)[4]);
// Writes the index and the final header, cuts the file after the index and closes the
// descriptor. 0, or -1 when the index or the header could not be written (a file whose
// index failed still plays, without the index flag).
int AviClose(AviFile* file);

int AviGetError(const AviFile* file);
// Why the system refused the file's first failed write, cut or close (errno: ENOSPC for a full
// disk, EFBIG, EIO, ...); 0 when nothing failed or the failure was not the system's (the size
// limit, bad arguments).
int AviGetSystemError(const AviFile* file);
const char* AviErrorText(int error);

// The 2048-byte header area as it stands (provisional, or final as AviClose writes it).
void AviBuildHeader(const AviFile& file, bool final, bool indexWritten,
                    uint8_t (&header)[kAviHeaderBytes]);
