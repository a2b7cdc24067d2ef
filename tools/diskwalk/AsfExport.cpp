/*
 * Writes exported recordings as ASF files through the ASF library, with one writer per channel
 * slot and a video, an audio and a status stream in each. A caller opens a slot with CreateWriter
 * and feeds frames through WriteFrame, whose header channel picks the slot. It ends the slot with
 * CloseWriter or DiscardWriter, and both free the slot again. The per-slot arrays hold the writer
 * and stream handles, the first frame's time and the last stamp, and ClearSlot zeroes all of them
 * together. ConvertInfoFrame folds information frames into a slot's status record for the status
 * stream.
 */
#include "AsfExport.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "CivilTime.h"

namespace {

// Seconds since 1970 from the system clock, handed to the library as its time callback.
int64_t Clock() {
    return static_cast<int64_t>(std::time(nullptr));
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// call_once starts the library and registers the callback exactly once, even when threads race.
// The nothrow new leaves the pointer null if allocation fails, and callers then get that null.
CAsfExport* CAsfExport::GetInstance() {
    static std::once_flag once;
    static std::unique_ptr<CAsfExport> instance;
    std::call_once(once, [] {
        instance.reset(new (std::nothrow) CAsfExport());
        ASF_LibInit(1);
        InitCallbackFunc(&Clock);
    });
    return instance.get();
}

void CAsfExport::ClearSlot(uint32_t slot) {
    m_writer[slot] = m_video[slot] = m_audio[slot] = m_status[slot] = 0;
    m_first[slot] = m_last[slot] = 0;
    m_started[slot] = false;
    std::memset(&m_record[slot], 0, sizeof m_record[slot]);
}

int CAsfExport::CreateWriter(uint32_t slot, const char* path, const AsfVideoParams& video,
                             const AsfAudioParams& audio, const void* statusBlock,
                             uint32_t statusSize, std::string* error) {
    // A slot that already holds a writer is refused, so two files never share a slot's stream
    // handles.
    if (slot >= kSlots || m_writer[slot] != 0)
        return -1;
    ClearSlot(slot);
    uint32_t writer = 0;
    int r = ASF_CreateWriter(&writer, path);
    if (r != HALVOR_OK) {
        if (error)
            *error = LastError();
        return r;
    }
    // Stream handles are stored in the slot's arrays as each call sets them up. m_writer is set
    // only after every step succeeds, so until then WriteFrame refuses the slot's frames.
    r = ASF_SetVideoStreamParams(writer, &m_video[slot], &video);
    if (r == HALVOR_OK)
        r = ASF_SetAudioStreamParams(writer, &m_audio[slot], &audio);
    if (r == HALVOR_OK)
        r = ASF_SetBinaryStreamParams(writer, &m_status[slot], statusBlock, statusSize);
    if (r == HALVOR_OK)
        r = ASF_BeginWriting(writer);
    // Any failure after the writer exists destroys it and clears the slot, which leaves the slot
    // free for another try.
    if (r != HALVOR_OK) {
        if (error)
            *error = LastError();
        ASF_DestroyWriter(writer);
        ClearSlot(slot);
        return r;
    }
    m_writer[slot] = writer;
    return 0;
}

int CAsfExport::WriteFrame(const DiskFrameHeader& header, const uint8_t* data) {
    uint32_t s = header.channel;
    uint32_t t = header.type;
    // Types 0 to 2 go to the video stream, 3 to the audio stream and 5 to the status stream. Type
    // 4 and types above 5 are refused.
    if (s >= kSlots || m_writer[s] == 0 || t == 4 || t > 5)
        return -1;
    // A slot starts at its first type-1 frame, whose time becomes the zero point. Frames of any
    // type before it are dropped with -1.
    if (!m_started[s]) {
        if (t != 1)
            return -1;
        m_started[s] = true;
        m_first[s] = header.time;
        m_last[s] = 0;
    }
    uint64_t last = m_last[s];
    // Stamps are in milliseconds. A frame of type 0 to 2 gets (time - first) / 1000 when that is
    // not negative, not below the last stamp and not equal to a non-zero last stamp. Otherwise,
    // and for every audio or status frame, it gets last + 5. Example: with first = 1,000,000 and
    // time = 1,040,000 the stamp is 40; a following frame that also computes 40 gets 45.
    uint64_t stamp = last + 5;
    if (t <= 2) {
        int64_t ms = (static_cast<int64_t>(header.time) - static_cast<int64_t>(m_first[s])) / 1000;
        if (!(ms < 0 || static_cast<uint64_t>(ms) < last ||
              (static_cast<uint64_t>(ms) == last && last != 0)))
            stamp = static_cast<uint64_t>(ms);
    }
    m_last[s] = stamp;
    uint32_t stream = t == 3 ? m_audio[s] : t == 5 ? m_status[s] : m_video[s];
    // Frames of types 1 and 3 are passed as key frames.
    int key = t == 3 || t == 1 ? 1 : 0;
    return ASF_WriteFrame(m_writer[s], stream, stamp, data, header.length, key);
}

int CAsfExport::CloseWriter(uint32_t slot, std::string* error) {
    if (slot >= kSlots || m_writer[slot] == 0)
        return -1;
    int r = ASF_EndWriting(m_writer[slot]);
    if (r != HALVOR_OK && error)
        *error = LastError();
    // The writer is destroyed and the slot cleared whether or not ending succeeded, so the slot is
    // always free afterwards.
    ASF_DestroyWriter(m_writer[slot]);
    ClearSlot(slot);
    return r;
}

void CAsfExport::DiscardWriter(uint32_t slot) {
    if (slot >= kSlots || m_writer[slot] == 0)
        return;
    ASF_DestroyWriter(m_writer[slot]);
    ClearSlot(slot);
}

std::string CAsfExport::LastError() {
    // The buffer is zero-filled before the library writes into it, and the text is read up to its
    // first zero byte.
    char text[512] = {};
    ASF_GetLastErrorText(text, sizeof text);
    return text;
}

// Codes 0, 1, 2 and 5 have their own sizes. Every other code, including 3 and 4, gives 1280 by
// 720.
void PictureSizeOf(uint8_t sizeCode, uint32_t* width, uint32_t* height) {
    switch (sizeCode) {
        case 0:
            *width = 704, *height = 576;
            break;
        case 1:
            *width = 704, *height = 288;
            break;
        case 2:
            *width = 352, *height = 288;
            break;
        case 5:
            *width = 1920, *height = 1080;
            break;
        default:
            *width = 1280, *height = 720;
            break;
    }
}

int GetStreamParams(const DiskRecordInfo& info, AsfVideoParams* video, AsfAudioParams* audio,
                    uint8_t* statusBlock, uint32_t* statusSize) {
    uint32_t width = 0, height = 0;
    PictureSizeOf(info.sizeCode, &width, &height);
    *video = AsfVideoParams{0, width, height, 16, info.videoBitRate, info.frameRate, 1, 0};
    *audio = AsfAudioParams{1, info.audioCoding, 8000, 2000, 1};
    // statusBlock must have room for kStatusBlockSize bytes, and all of them are zeroed.
    std::memset(statusBlock, 0, kStatusBlockSize);
    *statusSize = kStatusBlockSize;
    return 0;
}

int ConvertInfoFrame(AsfStatusRecord* record, const DiskFrameHeader& header, const uint8_t* data,
                     uint8_t* out) {
    uint32_t n = header.length;
    if (!record || !data || !out || n < 4)
        return 0;
    AsfStatusRecord& r = *record;
    // The sub-type is the first four bytes, read little-endian. Each case first checks that the
    // frame reaches the last byte it reads: byte 30 needs a length of 31, the u16 at 16 needs 18,
    // and byte 40 needs 41.
    switch (Le32(data)) {
        case 0: {
            if (n < 31)
                return 0;
            r.gpsFix[0] = data[8];
            r.gpsFix[1] = data[9];
            r.altitude = Le16(data + 10);
            std::memcpy(r.gpsFlags, data + 12, 4);
            r.longitude = Le32(data + 16);
            r.latitude = Le32(data + 20);
            r.speed = Le16(data + 24);
            r.gpsReserved[0] = data[26];
            r.gpsReserved[1] = data[27];
            r.heading = Le16(data + 28);
            r.gpsValid = data[30];
            // header.time is in microseconds and is cut to whole seconds for the calendar fields.
            // Example: 86,400,000,000 becomes 86,400 seconds, which is month 1, day 2, 00:00:00.
            CivilTime c = CivilTimeOf(static_cast<int64_t>(header.time / 1000000));
            r.year = static_cast<uint16_t>(c.year);
            r.month = static_cast<uint8_t>(c.month);
            r.day = static_cast<uint8_t>(c.day);
            r.hour = static_cast<uint8_t>(c.hour);
            r.minute = static_cast<uint8_t>(c.minute);
            r.second = static_cast<uint8_t>(c.second);
            break;
        }
        case 1:
            if (n < 18)
                return 0;
            for (int i = 0; i < 4; ++i)
                r.gsensor[i] = Le16(data + 10 + 2 * i);
            // Only the first 24 bytes go out: the head, the first zero bytes and the four G-sensor
            // values. The record keeps the short head until the next full conversion sets it back.
            r.head = kAsfStatusHeadShort;
            std::memcpy(out, &r, 24);
            return 24;
        case 2:
            if (n < 41)
                return 0;
            r.alarmIn = data[8];
            r.alarmOut = data[20];
            r.doorBits = data[40];
            r.engineSpeed = Le16(data + 36);
            break;
        default:
            return 0;
    }
    // Fields of the other sub-types, taken from earlier frames, stay in the record, so the 68-byte
    // form carries the latest value of each.
    r.head = kAsfStatusHeadFull;
    std::memcpy(out, &r, sizeof r);
    return static_cast<int>(sizeof r);
}
