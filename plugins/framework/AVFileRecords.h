#pragma once

// Records that cross from the recording plug-ins into the engine and on into the main
// program. Their field order, widths and packing are a library-boundary format: every
// writer and reader in the system relies on the offsets asserted below.
//
// On 64-bit builds the only fields that differ from the 32-bit layout are those holding a
// pointer: AVFrameRecord::data (8 bytes here, so the record is 32 bytes and every later
// field moves by 4). No other record carries a pointer or a handle.

#include <cstddef>
#include <cstdint>

#include "SystemTime.h"

// Frame types of AVFrameRecord::type.
enum AVFrameType : int32_t {
    AVFRAME_VIDEO_KEY = 0,
    AVFRAME_VIDEO = 1,
    AVFRAME_AUDIO = 2,
    AVFRAME_INFO = 3,
};

// Request markers the engine puts into the type of the request record before a read.
constexpr int32_t AVFRAME_REQ_INFO = static_cast<int32_t>(0xFF000011u);
constexpr int32_t AVFRAME_REQ_SOUND = static_cast<int32_t>(0xFF000022u);
// The AVI-family reader then delivers audio stream (first u32 of the request + 1).
constexpr int32_t AVFRAME_REQ_CHANNEL = static_cast<int32_t>(0xFF000033u);

// Audio codings of AVAudioType. Every value not listed here (0 included) selects the
// recorder voice decoder.
enum AVAudioType : int32_t {
    AVAUDIO_VOICE = 0,
    AVAUDIO_AAC = 4,
    AVAUDIO_G711U = 5,
    AVAUDIO_G711A = 6,
    AVAUDIO_PCM = -1,
    AVAUDIO_NONE = -2,
};

// Video codings reported by AVFILE_FEGetVideoDecode.
constexpr int32_t AVVIDEO_H264 = 0;
constexpr int32_t AVVIDEO_HEVC = 1;

constexpr int AV_PATH_SIZE = 260;
constexpr int AV_MAX_GROUP_FILES = 16;

#pragma pack(push, 1)

struct AVFrameRecord {
    uint64_t time;       // microseconds, the recording's own clock
    uint8_t* data;       // pointer-sized: owned by the recording object, valid until the next call
    uint32_t reserved1;  // the AVI-family reader repeats the audio length here
    uint32_t length;     // 0 = nothing delivered
    uint32_t reserved2;
    int32_t type;  // AVFrameType, or a request marker in the request record
};
static_assert(sizeof(AVFrameRecord) == 24 + sizeof(void*));
static_assert(offsetof(AVFrameRecord, data) == 8);
static_assert(offsetof(AVFrameRecord, length) == 12 + sizeof(void*));
static_assert(offsetof(AVFrameRecord, type) == 20 + sizeof(void*));

// The 20 bytes of the wave-format header handed out with the audio format.
struct AVWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;  // always 0
    uint16_t reserved;
};
static_assert(sizeof(AVWaveFormat) == 20);
static_assert(offsetof(AVWaveFormat, blockAlign) == 12);

constexpr uint16_t AVWAVE_FORMAT_PCM = 1;

struct PlayInfo {
    SYSTEMTIME start;
    int32_t durationMs;
    int32_t channel;
    int32_t eventFlags;
    uint64_t firstFrameTime;  // microseconds
    uint64_t lastFrameTime;   // microseconds
    int32_t frameRate;
};
static_assert(sizeof(PlayInfo) == 48);
static_assert(offsetof(PlayInfo, durationMs) == 16);
static_assert(offsetof(PlayInfo, eventFlags) == 24);
static_assert(offsetof(PlayInfo, firstFrameTime) == 28);
static_assert(offsetof(PlayInfo, lastFrameTime) == 36);
static_assert(offsetof(PlayInfo, frameRate) == 44);

struct TerminalInfo {
    char text1[20];
    char text2[20];
    char text3[20];
    char text4[20];
    char text5[10];
    uint8_t waterMark;  // nonzero: video frames carry the watermark
    uint8_t reserved[9];
};
static_assert(sizeof(TerminalInfo) == 100);
static_assert(offsetof(TerminalInfo, text5) == 80);
static_assert(offsetof(TerminalInfo, waterMark) == 90);

struct AVIOName {
    char names[320];
    int32_t count;
    uint8_t reserved[20];
};
static_assert(sizeof(AVIOName) == 344);
static_assert(offsetof(AVIOName, count) == 320);

struct DayRecord {
    int32_t year;
    int32_t month;
    int32_t day;
    char path[AV_PATH_SIZE];  // the day's folder with a final separator
};
static_assert(sizeof(DayRecord) == 272);
static_assert(offsetof(DayRecord, path) == 12);

struct FileGroupRecord {
    char paths[AV_MAX_GROUP_FILES][AV_PATH_SIZE];
    int32_t channels[AV_MAX_GROUP_FILES];
    int32_t count;
    SYSTEMTIME start;
    int32_t durationMs;
    int32_t eventFlag;
    AVIOName ioName;
};
static_assert(sizeof(FileGroupRecord) == 4596);
static_assert(offsetof(FileGroupRecord, channels) == 4160);
static_assert(offsetof(FileGroupRecord, count) == 4224);
static_assert(offsetof(FileGroupRecord, start) == 4228);
static_assert(offsetof(FileGroupRecord, start) + offsetof(SYSTEMTIME, wHour) == 4236);
static_assert(offsetof(FileGroupRecord, durationMs) == 4244);
static_assert(offsetof(FileGroupRecord, eventFlag) == 4248);
static_assert(offsetof(FileGroupRecord, ioName) == 4252);

struct GpsInfo {
    int32_t valid;       // 1 fix, 0 none
    int32_t speedUnit;   // 2 miles per hour, anything else km/h
    uint16_t direction;  // whole degrees
    uint16_t speed;      // hundredths of the unit
    double longitude;    // degrees, negative west
    double latitude;     // degrees, negative south
    uint8_t reserved[16];
};
static_assert(sizeof(GpsInfo) == 44);
static_assert(offsetof(GpsInfo, direction) == 8);
static_assert(offsetof(GpsInfo, speed) == 10);
static_assert(offsetof(GpsInfo, longitude) == 12);
static_assert(offsetof(GpsInfo, latitude) == 20);

constexpr int32_t GPS_SPEED_UNIT_MPH = 2;
constexpr int32_t GPS_SPEED_UNIT_KMH = 1;

// Each axis reads as value * 1024 / divisor; a divisor of 0 is not shown.
struct GSensorInfo {
    int16_t x;
    int16_t y;
    int16_t z;
    int16_t divisor;
    int16_t reserved[8];
};
static_assert(sizeof(GSensorInfo) == 24);
static_assert(offsetof(GSensorInfo, divisor) == 6);

struct StatusInfo {
    uint8_t acc;         // 1 on, 0 off
    uint8_t signal;      // a vehicle signal
    uint8_t signalBits;  // bits 0 to 3
    uint8_t reserved3[2];
    uint8_t showDirection;
    uint8_t reserved6;
    uint8_t ioMask;  // bit n = input/output line n
    uint8_t reserved8[20];
};
static_assert(sizeof(StatusInfo) == 28);
static_assert(offsetof(StatusInfo, ioMask) == 7);

// Flags of FrameInfoBlock::flags.
constexpr uint16_t FRAMEINFO_GPS = 0x0001;
constexpr uint16_t FRAMEINFO_GSENSOR = 0x0002;
constexpr uint16_t FRAMEINFO_STATUS = 0x0004;
constexpr int FRAMEINFO_MAX_GSENSOR = 10;

// The payload of a type-3 frame: a 4-byte header followed by the parts whose flag bits are
// set, in flag order (one GpsInfo, the GSensorInfo entries, one StatusInfo). The parts area
// is sized for the largest block any writer makes.
struct FrameInfoBlock {
    uint16_t flags;
    uint16_t length;  // total bytes; only some writers fill it
    uint8_t
        parts[sizeof(GpsInfo) + FRAMEINFO_MAX_GSENSOR * sizeof(GSensorInfo) + sizeof(StatusInfo)];
};
static_assert(sizeof(FrameInfoBlock) == 316);
static_assert(offsetof(FrameInfoBlock, parts) == 4);

// One saved recording password, NUL-terminated.
struct PasswordEntry {
    char password[40];
};
static_assert(sizeof(PasswordEntry) == 40);

#pragma pack(pop)
