#pragma once

// libhalvor: writes ASF files (Advanced Systems Format) with one H.264 video stream, one
// audio stream and one stream of status records.
//
// Every function returns 0 on success and one of the HALVOR_E_* codes otherwise. Writers are
// non-zero 32-bit ids from a table: an unknown or destroyed id gives HALVOR_E_HANDLE, never a
// crash. Each writer may be used from any thread; calls on one writer are serialised.
//
// Order of use: ASF_LibInit, InitCallbackFunc (optional), then per file ASF_CreateWriter,
// one ASF_Set*StreamParams per stream, ASF_BeginWriting, ASF_WriteFrame for every frame,
// ASF_EndWriting and ASF_DestroyWriter. A file is written under a temporary name in its
// folder and appears under its own name only when ASF_EndWriting finished it: a writer that
// failed, or was destroyed without ASF_EndWriting, leaves nothing behind.

#include <cstdint>

#if defined(HALVOR_BUILD)
#define HALVOR_API extern "C" __attribute__((visibility("default")))
#else
#define HALVOR_API extern "C"
#endif

enum HalvorResult : int {
    HALVOR_OK = 0,
    HALVOR_E_ARGUMENT = 1,  // a null pointer, a bad parameter value
    HALVOR_E_HANDLE = 2,    // no writer with that id
    HALVOR_E_STATE = 3,     // call out of order (stream after BeginWriting, frame before it)
    HALVOR_E_EXISTS = 4,    // ASF_CreateWriter: the file exists already (never overwritten)
    HALVOR_E_IO = 5,        // the file could not be created, written or finished
    HALVOR_E_STREAM = 6,    // unknown stream id, or too many streams
    HALVOR_E_TIME = 7,      // a time stamp below the stream's previous one
    HALVOR_E_INIT = 8,      // ASF_LibInit was not called
};

#pragma pack(push, 1)
// Video stream parameters.
struct AsfVideoParams {
    uint32_t codec;      // 0 = H.264 in Annex-B form (the only coding written), FourCC "H264"
    uint32_t width;      // picture width in pixels (1 to 8192)
    uint32_t height;     // picture height in pixels (1 to 8192)
    uint32_t bitCount;   // bits per pixel declared in the bitmap header
    uint32_t bitRate;    // nominal bits per second (0 = unknown)
    uint32_t frameRate;  // nominal pictures per second (0 = unknown)
    uint32_t planes;     // planes declared in the bitmap header (1)
    uint32_t reserved;   // 0
};
static_assert(sizeof(AsfVideoParams) == 32, "video parameters are eight u32");

// Audio stream parameters.
struct AsfAudioParams {
    uint32_t channels;        // 1 or 2
    uint32_t codec;           // HALVOR_AUDIO_*
    uint32_t sampleRate;      // samples per second (8000)
    uint32_t bytesPerSecond;  // G.726: the bit rate / 8 (2000, 3000, 4000, 5000 at 8000 Hz)
    uint16_t blockAlign;      // bytes per block (1 for G.711 and G.726; PCM uses 2 x channels)
};
static_assert(sizeof(AsfAudioParams) == 18, "audio parameters are 18 bytes");
#pragma pack(pop)

// Audio codings (AsfAudioParams::codec) and the wave format tags they are written with.
enum HalvorAudioCodec : uint32_t {
    HALVOR_AUDIO_G726 = 0,   // tag 0x0064, codes packed from the most significant bit;
                             // bits per sample = bytesPerSecond x 8 / sampleRate (2 to 5)
    HALVOR_AUDIO_ALAW = 1,   // tag 0x0006, 8 bits
    HALVOR_AUDIO_MULAW = 2,  // tag 0x0007, 8 bits
    HALVOR_AUDIO_PCM16 = 3,  // tag 0x0001, 16-bit little-endian
};

// Limits of one file.
constexpr uint32_t kHalvorMaxFrame = 16u << 20;   // bytes of one frame
constexpr uint32_t kHalvorMaxBinaryBlock = 4096;  // bytes of a status stream's parameter block

// The seconds-since-1970 clock that dates the files (their creation time).
typedef int64_t (*HalvorClock)(void);

// Starts the library; `version` must be 1.
HALVOR_API int ASF_LibInit(int version);
// Sets the clock; null restores the system clock.
HALVOR_API int InitCallbackFunc(HalvorClock clock);
// Starts a file for `path` (an existing path gives HALVOR_E_EXISTS: nothing is ever
// overwritten) and a writer for it; *writer receives its id.
HALVOR_API int ASF_CreateWriter(uint32_t* writer, const char* path);
// Adds a stream; *streamId receives its stream number (1 to 127).
HALVOR_API int ASF_SetVideoStreamParams(uint32_t writer, uint32_t* streamId,
                                        const AsfVideoParams* params);
HALVOR_API int ASF_SetAudioStreamParams(uint32_t writer, uint32_t* streamId,
                                        const AsfAudioParams* params);
// A stream of opaque records (one record per frame), written as an ASF command-media stream;
// `block` (up to kHalvorMaxBinaryBlock bytes, may be empty) is kept as its type-specific data.
HALVOR_API int ASF_SetBinaryStreamParams(uint32_t writer, uint32_t* streamId, const void* block,
                                         uint32_t size);
// Writes the header; no stream can be added afterwards.
HALVOR_API int ASF_BeginWriting(uint32_t writer);
// One frame of a stream at `timeMs` milliseconds. Time stamps of a stream never go down.
HALVOR_API int ASF_WriteFrame(uint32_t writer, uint32_t streamId, uint64_t timeMs, const void* data,
                              uint32_t length, int key);
// Writes what is pending and the final header (sizes, packet count, duration), and puts the
// file under its name: HALVOR_E_EXISTS when something took the name in the meantime, and
// after any failure nothing is left.
HALVOR_API int ASF_EndWriting(uint32_t writer);
// Frees the writer id; the file of a writer not finished by ASF_EndWriting is removed.
HALVOR_API int ASF_DestroyWriter(uint32_t writer);
// Why the calling thread's last failed call failed ("<path>: No space left on device"),
// NUL-terminated and cut to `size` bytes.
HALVOR_API int ASF_GetLastErrorText(char* buffer, uint32_t size);
