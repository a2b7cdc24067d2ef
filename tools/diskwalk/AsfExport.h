#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Halvor.h"
#include "Platterio.h"

#pragma pack(push, 1)
// The status stream's record: the latest values of the three information sub-types. Its
// 68-byte form carries everything; the 24-byte form (G-sensor only) its first 24 bytes.
struct AsfStatusRecord {
    uint32_t head;  // 0x0038001F (68-byte form) or 0x000C0003 (24-byte form)
    uint8_t zero1[8];
    uint16_t gsensor[4];  // sub-type 1: u16 at 10, 12, 14, 16
    uint8_t zero2[4];
    uint8_t alarmIn;  // sub-type 2: byte 8
    uint8_t zero3[6];
    uint8_t alarmOut;  // sub-type 2: byte 20
    uint8_t doorBits;  // sub-type 2: byte 40
    uint8_t zero4;
    uint16_t engineSpeed;    // sub-type 2: u16 at 36
    uint8_t gpsFix[2];       // sub-type 0: bytes 8, 9
    uint16_t altitude;       // sub-type 0: u16 at 10
    uint8_t gpsFlags[4];     // sub-type 0: bytes 12 to 15
    uint32_t longitude;      // sub-type 0: u32 at 16
    uint32_t latitude;       // sub-type 0: u32 at 20
    uint16_t speed;          // sub-type 0: u16 at 24
    uint8_t gpsReserved[2];  // sub-type 0: bytes 26, 27
    uint16_t heading;        // sub-type 0: u16 at 28
    uint8_t gpsValid;        // sub-type 0: byte 30
    uint8_t zero5;
    uint16_t year;  // date and time of the last sub-type 0 frame
    uint8_t month, day, hour, minute, second;
    uint8_t zero6;
};
#pragma pack(pop)
static_assert(sizeof(AsfStatusRecord) == 68, "status record is 68 bytes");
static_assert(offsetof(AsfStatusRecord, gsensor) == 12 &&
                  offsetof(AsfStatusRecord, alarmIn) == 24 &&
                  offsetof(AsfStatusRecord, alarmOut) == 31 &&
                  offsetof(AsfStatusRecord, engineSpeed) == 34 &&
                  offsetof(AsfStatusRecord, gpsFix) == 36 &&
                  offsetof(AsfStatusRecord, longitude) == 44 &&
                  offsetof(AsfStatusRecord, heading) == 56 && offsetof(AsfStatusRecord, year) == 60,
              "status record layout");

constexpr uint32_t kAsfStatusHeadFull = 0x0038001F;
constexpr uint32_t kAsfStatusHeadShort = 0x000C0003;
constexpr uint32_t kStatusBlockSize = 100;

// The writer table of the export: one ASF writer per channel slot (0 to 31), each with a
// video, an audio and a status stream, and the time stamps of each slot.
class CAsfExport {
public:
    static constexpr uint32_t kSlots = 32;

    // The process-wide instance; starts the ASF library on first use.
    static CAsfExport* GetInstance();

    // Starts the file (never over an existing one: it appears under its name only when
    // CloseWriter finished it) and its three streams. 0 on success, -1 for a slot out of
    // range or in use, else the ASF library's failure (`error` says why).
    int CreateWriter(uint32_t slot, const char* path, const AsfVideoParams& video,
                     const AsfAudioParams& audio, const void* statusBlock, uint32_t statusSize,
                     std::string* error = nullptr);
    // -1 for a refused frame (no writer for its channel, before the slot's first key frame,
    // a type that is neither video, audio nor information), else the ASF library's result.
    int WriteFrame(const DiskFrameHeader& header, const uint8_t* data);
    // Finishes the file and puts it under its name: 0, -1 for a slot without writer, else the
    // ASF library's failure (`error` says why; nothing is then left).
    int CloseWriter(uint32_t slot, std::string* error = nullptr);
    // Drops the slot's unfinished file: nothing is left under its name.
    void DiscardWriter(uint32_t slot);
    // Why the calling thread's last failed writer call failed.
    static std::string LastError();

    // The slot's status record, zeroed by CreateWriter.
    AsfStatusRecord* StatusRecord(uint32_t slot) {
        return slot < kSlots ? &m_record[slot] : nullptr;
    }
    // The stamp the slot's last frame got, in milliseconds.
    uint64_t LastStamp(uint32_t slot) const { return slot < kSlots ? m_last[slot] : 0; }

private:
    CAsfExport() = default;
    void ClearSlot(uint32_t slot);

    uint32_t m_writer[kSlots] = {};
    uint32_t m_video[kSlots] = {};
    uint32_t m_audio[kSlots] = {};
    uint32_t m_status[kSlots] = {};
    uint64_t m_first[kSlots] = {};  // microseconds
    uint64_t m_last[kSlots] = {};   // milliseconds
    bool m_started[kSlots] = {};
    AsfStatusRecord m_record[kSlots] = {};
};

// The picture size of a size code.
void PictureSizeOf(uint8_t sizeCode, uint32_t* width, uint32_t* height);

// The three streams' parameters from a recording's information; returns 0.
int GetStreamParams(const DiskRecordInfo& info, AsfVideoParams* video, AsfAudioParams* audio,
                    uint8_t* statusBlock, uint32_t* statusSize);

// Takes an information frame into `record` and copies its form to `out` (68 bytes of room):
// returns 68 for sub-types 0 and 2, 24 for sub-type 1, and 0 (nothing to write, the record
// unchanged) for another sub-type or a frame too short for what its sub-type reads.
int ConvertInfoFrame(AsfStatusRecord* record, const DiskFrameHeader& header, const uint8_t* data,
                     uint8_t* out);
