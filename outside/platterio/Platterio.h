#pragma once

// libPlatterio: reads recorder disks, kept as image files in the layout described in
// LAYOUT.md beside this header (DR_* functions).
//
// Search and read handles are non-zero 32-bit ids from a table; an unknown or closed one
// gives PLATTERIO_E_HANDLE. Every function may be called from any thread. Only
// DR_FormatMediaPart writes to an image. Every count, offset and length read from an image
// is checked against the image before it is used: a damaged image gives an error, never a
// read outside it or an endless walk.

#include <cstdint>

#if defined(PLATTERIO_BUILD)
#define PLATTERIO_API extern "C" __attribute__((visibility("default")))
#else
#define PLATTERIO_API extern "C"
#endif

enum PlatterioResult : int {
    PLATTERIO_OK = 0,
    PLATTERIO_E_ARGUMENT = -1,    // a null pointer or a value out of range
    PLATTERIO_E_OPEN = -2,        // no image named, or it cannot be opened
    PLATTERIO_E_NOT_IMAGE = -3,   // not a regular file carrying the disk signature
    PLATTERIO_E_BOUNDS = -4,      // a count, sector or length points outside the image or part
    PLATTERIO_E_LOOP = -5,        // the unit chain comes back to a unit it has passed
    PLATTERIO_E_HANDLE = -6,      // unknown or closed handle or stream
    PLATTERIO_E_RECORD = -7,      // the record does not name a recording of this part
    PLATTERIO_E_IO = -8,          // a read or write failed
    PLATTERIO_E_PART = -9,        // the part values do not name a media part of the image
    PLATTERIO_E_DAMAGED = -10,    // a structure without its signature, a text without its end
    PLATTERIO_E_READ_ONLY = -11,  // DR_FormatMediaPart: the image cannot or may not be written
    PLATTERIO_E_TRUNCATED = -12,  // the image ends before the size its disk header declares
};

#pragma pack(push, 1)
// One media part as DR_GetMediaPartInfo reports it. The four values are handed back
// unchanged to DR_Search_Init, DR_Read_Init and DR_GetDiskDetail.
struct MediaPartEntry {
    uint32_t drive;        // drive number (0: the image named by DR_SetDiskImage)
    uint32_t partIndex;    // index in the disk header's part table
    uint32_t firstSector;  // value 1: the part's first sector in the image
    uint32_t sectorCount;  // value 2: the part's size in sectors
    uint32_t serial;       // value 3: the part's serial number
    uint32_t sectorSize;   // value 4: bytes per sector (512)
};
static_assert(sizeof(MediaPartEntry) == 24, "media part entry is 24 bytes");

struct MediaPartTable {
    MediaPartEntry entries[20];
};
static_assert(sizeof(MediaPartTable) == 480, "media part table is 480 bytes");

// A recording unit (block) of the part.
struct UnitItem_t {
    uint32_t block;  // unit number
    uint32_t start;  // unit start, seconds since 1970 (unsigned: valid up to 2106)
};
static_assert(sizeof(UnitItem_t) == 8, "unit item is 8 bytes");

// One recording. The library reads it back through w0, w1 and w3 and checks it against the
// image with w2, w4 and w5, so a record must be handed back whole.
struct RecordItem_t {
    uint32_t w0;  // unit (block) number
    uint32_t w1;  // index of the recording in its unit
    uint32_t w2;  // flags: bits 9 to 15 the channel, bit 0 sound, bit 1 event
    uint32_t w3;  // the unit's first sector, relative to the part
    uint32_t w4;  // start, seconds since 1970
    uint32_t w5;  // end, seconds since 1970
    uint32_t w6;  // event bits
    uint32_t w7;  // frame count
};
static_assert(sizeof(RecordItem_t) == 32, "record item is eight u32");

inline uint32_t RecordChannel(const RecordItem_t& r) {
    return (r.w2 >> 9) & 0x7F;
}

struct DiskSearchCondition {
    uint32_t kind;      // 0: every recording
    uint32_t reserved;  // 0
    uint32_t from;      // recordings that start from this second (since 1970) ...
    uint32_t to;        // ... up to this one, both included
    uint32_t channel;   // 255: every channel, else that channel only
};
static_assert(sizeof(DiskSearchCondition) == 20, "search condition is 20 bytes");

// Frame types.
enum DiskFrameType : uint32_t {
    DISK_FRAME_VIDEO_P = 0,  // video, not a key frame
    DISK_FRAME_VIDEO_I = 1,  // video key frame (H.264 Annex-B with its parameter sets)
    DISK_FRAME_VIDEO_B = 2,  // video, not a key frame
    DISK_FRAME_AUDIO = 3,    // one audio frame
    DISK_FRAME_INFO = 5,     // an information record: u32 sub-type, then its fields
};

// Information sub-types (the first u32 of a type-5 frame).
enum DiskInfoSubType : uint32_t {
    DISK_INFO_GPS = 0,      // 32 bytes: 8 fix flags, 9 satellites, 10 u16 altitude (m),
                            // 12..15 hemispheres and fix quality, 16 u32 longitude and
                            // 20 u32 latitude (1/1,000,000 degree), 24 u16 speed (0.1 km/h),
                            // 26..27 reserved, 28 u16 heading (0.1 degree), 30 valid flag
    DISK_INFO_GSENSOR = 1,  // 18 bytes: 10, 12, 14 u16 x, y, z (1/100 g, offset 32768),
                            // 16 u16 temperature (0.1 degree, offset 1000)
    DISK_INFO_STATUS = 2,   // 41 bytes: 8 alarm inputs, 20 outputs, 36 u16 engine speed
                            // (rpm), 40 door and ignition bits
};

struct DiskFrameHeader {
    uint64_t time;     // microseconds since 1970
    uint32_t type;     // DiskFrameType
    uint32_t channel;  // camera channel the frame belongs to
    uint32_t length;   // bytes of data
};
static_assert(sizeof(DiskFrameHeader) == 20, "frame header is 20 bytes");

// What DR_GetInfo tells of a recording.
struct DiskRecordInfo {
    uint32_t block;         // 0: unit number
    uint32_t index;         // 4: index in the unit
    uint32_t flags;         // 8: the record's w2
    uint8_t videoCoding;    // 12: 0 H.264
    uint8_t frameRate;      // 13: pictures per second
    uint8_t sizeCode;       // 14: 0 704x576, 1 704x288, 2 352x288, 5 1920x1080, else 1280x720
    uint8_t audioCoding;    // 15: 0 G.726, 1 G.711 A-law, 2 G.711 mu-law, 3 16-bit PCM
    uint32_t videoBitRate;  // 16: bits per second
    uint32_t start;         // 20: seconds since 1970
    uint32_t end;           // 24
    uint32_t frameCount;    // 28
    uint64_t dataBytes;     // 32: bytes of frames
    char device[16];        // 40: recorder serial, NUL-terminated
    char name[116];         // 56: vehicle name as recorded (8-bit), NUL-terminated
};
static_assert(sizeof(DiskRecordInfo) == 172, "record information is 172 bytes");
#pragma pack(pop)

// The list the library fills. The caller owns the list object; the library appends nodes
// that the DR_Free* functions (or the destructor) delete. On 64-bit the table pointer and the
// first-node pointer are pointer-sized, so the record is 24 bytes.
template <typename T>
class CCommList {
public:
    struct Node {
        T value;
        Node* next;
    };

    CCommList() = default;
    CCommList(const CCommList&) = delete;
    CCommList& operator=(const CCommList&) = delete;
    virtual ~CCommList() { Clear(); }

    void Clear() {
        Node* n = m_head;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_head = nullptr;
        m_count = 0;
        m_reserved = 0;
    }
    Node* Head() const { return m_head; }
    // Appends at the end; the library's side of the list.
    void Append(const T& value) {
        Node** at = &m_head;
        while (*at)
            at = &(*at)->next;
        *at = new Node{value, nullptr};
        ++m_count;
    }
    uint32_t Count() const { return m_count; }

private:
    Node* m_head = nullptr;
    uint32_t m_count = 0;  // nodes appended by the library
    uint32_t m_reserved = 0;
};
static_assert(sizeof(CCommList<uint32_t>) == 3 * sizeof(void*),
              "list record: table, head, 2 x u32");

// Prints one part of the disk description, printf style.
typedef void (*DR_DetailCallback)(const char* format, ...);

// Why the calling thread's last failed call failed, in words with the place in the image
// ("disk.img is cut short at byte 3072: its disk header declares 8192 bytes"),
// NUL-terminated and cut to `size` bytes.
PLATTERIO_API int DR_GetLastErrorText(char* buffer, uint32_t size);
// Receives a line (ending in "\n") for every damaged recording or unit the searches leave
// out ("block10000 record 2 skipped: ..."); null for none. Called on the searching thread.
PLATTERIO_API int DR_SetNoteCallback(DR_DetailCallback callback);

// Names the image file of drive 0 (null or empty forgets it). Drive paths passed to the
// other functions are image paths; "\\.\PhysicalDrive0" means drive 0's image.
PLATTERIO_API int DR_SetDiskImage(const char* path);
// Fills the table with the media parts of drive 0's image (after zeroing it); returns their
// number (0 none) or an error.
PLATTERIO_API int DR_GetMediaPartInfo(MediaPartTable* table);
// Empties the media part of the table's first entry: afterwards it holds no unit. The image
// must be a regular file carrying the signature whose part matches the entry.
PLATTERIO_API int DR_FormatMediaPart(MediaPartTable* table);
// Describes the disk and the part through the callback.
PLATTERIO_API int DR_GetDiskDetail(const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                                   uint32_t v4, DR_DetailCallback callback);

// Searches: returns a handle, 0 on failure.
PLATTERIO_API uint32_t DR_Search_Init(const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                                      uint32_t v4);
// The searches list what is readable: a recording whose entry points outside the part, or
// a unit whose record table does, is left out and reported through the note callback.
// The recorded days (their starts, seconds since 1970, ascending); returns their number.
PLATTERIO_API int DR_GetDateInfo(uint32_t search, CCommList<uint32_t>* days);
PLATTERIO_API int DR_FreeDateInfo(CCommList<uint32_t>* days);
// The units in chain order; returns their number.
PLATTERIO_API int DR_GetUnitList(uint32_t search, CCommList<UnitItem_t>* units);
PLATTERIO_API int DR_FreeUnitList(CCommList<UnitItem_t>* units);
// The recordings that match, in unit order; returns their number.
PLATTERIO_API int DR_Search(uint32_t search, const DiskSearchCondition* condition,
                            CCommList<RecordItem_t>* records);
PLATTERIO_API int DR_SearchUnit(uint32_t search, uint32_t unit, CCommList<RecordItem_t>* records);
PLATTERIO_API int DR_FreeSearch(CCommList<RecordItem_t>* records);
PLATTERIO_API int DR_Search_Quit(uint32_t search);

// Reading: returns a handle, 0 on failure.
PLATTERIO_API uint32_t DR_Read_Init(const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                                    uint32_t v4);
PLATTERIO_API int DR_GetInfo(uint32_t read, DiskRecordInfo* info, const RecordItem_t* record);
// Starts reading a recording's frames; returns a stream value (> 0) or an error. `reserved`
// must be 0. A read handle has one stream at a time; a new start ends the previous one.
PLATTERIO_API int DR_StartRead(uint32_t read, int reserved, const RecordItem_t* record);
// 0: a frame was delivered (header filled, *data the library's copy, freed with
// DR_FreeFrame); 1: the end of the recording; negative: an error (the stream stays at it).
PLATTERIO_API int DR_ReadFrame(uint32_t read, int stream, DiskFrameHeader* header, uint8_t** data);
// Frees a delivered frame and clears the pointer; a cleared pointer is left alone.
PLATTERIO_API int DR_FreeFrame(uint8_t** data);
PLATTERIO_API int DR_StopRead(uint32_t read, int stream);
PLATTERIO_API int DR_Read_Quit(uint32_t read);
