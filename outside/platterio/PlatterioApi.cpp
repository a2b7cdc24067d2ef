// The exported DR_* functions: the image of drive 0, the search and read handle tables, the
// format and the disk description.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "ByteReader.h"
#include "DiskImage.h"
#include "Platterio.h"

namespace {

// A search handle's state. Every call that reads the image takes `lock`, so calls on one handle
// run one at a time, while different handles run in parallel.
struct SearchHandle {
    std::mutex lock;
    CDiskImage image;
};

// A read handle's state. `stream`, `record` and `offset` describe the one open stream. `offset`
// counts bytes into the record's data and moves forward only when a frame is delivered.
struct ReadHandle {
    std::mutex lock;
    CDiskImage image;
    int stream = 0;  // the open stream's value, 0 for none
    CDiskImage::Record record;
    uint64_t offset = 0;
};

// Library-wide state. `lock` guards every field here. Both maps take their ids from the one
// `nextId`, so a search id never equals a read id. `nextStream` is shared by all read handles, so
// a stream value from another handle never matches.
struct Library {
    std::mutex lock;
    std::string image;  // drive 0
    uint32_t nextId = 1;
    std::map<uint32_t, std::shared_ptr<SearchHandle>> searches;
    std::map<uint32_t, std::shared_ptr<ReadHandle>> reads;
    int nextStream = 1;
};

// A function-local static is built once, on first use, even when the first calls come from several
// threads at once.
Library& Lib() {
    static Library lib;
    return lib;
}

// Why the calling thread's last failed call failed.
thread_local std::string t_lastError;

// Gives the generic reason for an error code. `PLATTERIO_OK`, positive results and unknown codes
// give an empty text.
const char* ResultText(int result) {
    switch (result) {
        case PLATTERIO_E_ARGUMENT:
            return "a null pointer or a value out of range";
        case PLATTERIO_E_OPEN:
            return "the disk image cannot be opened";
        case PLATTERIO_E_NOT_IMAGE:
            return "not a recorder disk image";
        case PLATTERIO_E_BOUNDS:
            return "a count, sector or length points outside the disk or its part";
        case PLATTERIO_E_LOOP:
            return "the unit chain comes back to a unit it has passed";
        case PLATTERIO_E_HANDLE:
            return "unknown or closed handle or stream";
        case PLATTERIO_E_RECORD:
            return "the record does not name a recording of this part";
        case PLATTERIO_E_IO:
            return "the disk image cannot be read";
        case PLATTERIO_E_PART:
            return "the part values do not name a media part of the image";
        case PLATTERIO_E_DAMAGED:
            return "a structure without its signature or a text without its end";
        case PLATTERIO_E_READ_ONLY:
            return "the image cannot or may not be written";
        case PLATTERIO_E_TRUNCATED:
            return "the image ends before the size its disk header declares";
        default:
            return "";
    }
}

// Keeps the reason of a failed call for DR_GetLastErrorText and passes the result on.
int Noted(int result, const std::string& reason = std::string()) {
    // Only a negative result replaces the thread's reason. A success or a positive result (such as
    // 1, the end of a recording) keeps the previous reason. A call without its own reason stores
    // the generic text of its code.
    if (result < 0)
        t_lastError = reason.empty() ? ResultText(result) : reason;
    return result;
}

std::mutex& NoteLock() {
    static std::mutex lock;
    return lock;
}
DR_DetailCallback& NoteCallback() {
    static DR_DetailCallback callback = nullptr;
    return callback;
}

// The callback is copied under the lock and called after the lock is released. A callback that
// calls DR_SetNoteCallback therefore does not deadlock. The text goes through "%s", so a '%' in a
// damage text is printed as it is.
void Note(const std::string& text) {
    DR_DetailCallback callback;
    {
        std::lock_guard<std::mutex> guard(NoteLock());
        callback = NoteCallback();
    }
    if (callback)
        callback("%s", text.c_str());
}

// Reads hold it shared, the format alone: a format never runs under a read.
std::shared_mutex& ImageLock() {
    // Lock order used by the callers: ImageLock first, then a handle's lock, then the library
    // lock. FindHandle takes the library lock only briefly, and before the others.
    static std::shared_mutex lock;
    return lock;
}

// Returns a copy taken under the lock, so a DR_SetDiskImage during a call does not change the path
// that call uses.
std::string DriveZero() {
    std::lock_guard<std::mutex> guard(Lib().lock);
    return Lib().image;
}

template <typename Map>
uint32_t AddHandle(Map& map, typename Map::mapped_type handle) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    // Ids start at `nextId` and skip 0 and any id live in either table. After 0xFFFFFFFF the
    // unsigned value wraps to 0, which is skipped, so the next id is 1 unless 1 is taken.
    uint32_t id = lib.nextId;
    while (id == 0 || lib.searches.count(id) || lib.reads.count(id))
        ++id;
    lib.nextId = id + 1;
    map.emplace(id, std::move(handle));
    return id;
}

template <typename Map>
typename Map::mapped_type FindHandle(Map& map, uint32_t id) {
    std::lock_guard<std::mutex> guard(Lib().lock);
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

template <typename Map>
int RemoveHandle(Map& map, uint32_t id) {
    typename Map::mapped_type h;
    {
        std::lock_guard<std::mutex> guard(Lib().lock);
        auto it = map.find(id);
        if (it == map.end())
            return PLATTERIO_E_HANDLE;
        // The handle leaves the table under the library lock, so no new call can find it after
        // this point.
        h = std::move(it->second);
        map.erase(it);
    }
    // Waits for a call already holding the handle. The guard is released before `h`, the last
    // reference here, is destroyed. A call that found the handle earlier keeps its own shared_ptr
    // copy alive.
    std::lock_guard<std::mutex> guard(h->lock);  // a call still running on it ends first
    return PLATTERIO_OK;
}

int OpenImagePart(CDiskImage* image, const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                  uint32_t v4) {
    // Drive 0 and the image path come from the current DR_SetDiskImage name. An empty result means
    // that no image belongs to the drive.
    std::string path = ResolveDrivePath(drive, DriveZero());
    if (path.empty())
        return Noted(PLATTERIO_E_OPEN, "no disk image for that drive");
    int r = image->Open(path);
    if (r != PLATTERIO_OK)
        return Noted(r, image->Error());
    // The part is chosen only after the disk header has been read and checked. The four values go
    // to OpenPart unchanged.
    return Noted(image->OpenPart(v1, v2, v3, v4));
}

// Calendar date of seconds since 1970, no time zone.
struct Civil {
    int year, month, day, hour, minute, second;
};
// Converts seconds to days and counts them in 400-year eras of 146097 days, with years that start
// in March. Worked example for 86400: days 719469, era 4, doe 135081, yoe 369, doy 307, mp 10.
// That gives day 2, month 1 and year 369+1600+1, so 1970-01-02 00:00:00.
Civil ToCivil(uint32_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    days += 719468;
    int64_t era = days / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2));
    return {year,
            month,
            day,
            static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

// Runs `f` on a search handle's image and its unit chain, under the handle's lock.
template <typename F>
int WithUnits(uint32_t search, F f) {
    // An unknown handle returns PLATTERIO_E_HANDLE without changing the thread's last error.
    auto h = FindHandle(Lib().searches, search);
    if (!h)
        return PLATTERIO_E_HANDLE;
    std::shared_lock<std::shared_mutex> image(ImageLock());
    std::lock_guard<std::mutex> guard(h->lock);
    std::vector<CDiskImage::Unit> units;
    // The chain is read again on every call and never cached, so a format between two calls shows
    // up in the second one.
    int r = h->image.ReadUnits(&units);
    // Whatever `f` returns goes through Noted, so only a negative result from `f` is stored as the
    // reason.
    return Noted(r == PLATTERIO_OK ? f(h->image, units) : r);
}

// The readable recordings of the part (of one unit when `unitOnly`); damaged entries and
// units are left out and noted.
int Collect(uint32_t search, std::vector<CDiskImage::Record>* out, uint32_t onlyUnit,
            bool unitOnly) {
    // Returns PLATTERIO_OK even when every unit or record was skipped. The caller then sees an
    // empty list, not an error.
    return WithUnits(
        search, [&](const CDiskImage& image, const std::vector<CDiskImage::Unit>& units) {
            for (const CDiskImage::Unit& u : units) {
                // `onlyUnit` matters only when `unitOnly` is set. A unit number that is not in the
                // chain gives no records.
                if (unitOnly && u.block != onlyUnit)
                    continue;
                std::vector<CDiskImage::Record> records;
                int r = image.ReadRecords(u, &records);
                // A unit whose record table cannot be read is skipped whole, and the other units
                // are still collected.
                if (r != PLATTERIO_OK) {
                    Note("block" + std::to_string(u.block) + " skipped: its " +
                         std::to_string(u.recordCount) + " record entries lie outside the part\n");
                    continue;
                }
                for (const CDiskImage::Record& rec : records) {
                    // A record with damage is left out, but it still took its index in
                    // ReadRecords. The note therefore gives the index it has on disk (`w1`).
                    if (rec.damage.empty())
                        out->push_back(rec);
                    else
                        Note("block" + std::to_string(u.block) + " record " +
                             std::to_string(rec.item.w1) + " skipped: " + rec.damage + "\n");
                }
            }
            // The cast gives the lambda the return type `int` that WithUnits passes on.
            return static_cast<int>(PLATTERIO_OK);
        });
}

}  // namespace

PLATTERIO_API int DR_GetLastErrorText(char* buffer, uint32_t size) {
    if (!buffer || size == 0)
        return PLATTERIO_E_ARGUMENT;
    // Copies at most size-1 bytes and always ends with NUL. Example: size 8 with a 20-character
    // reason gives 7 characters and the terminator. The reason belongs to the calling thread only.
    const size_t n = std::min<size_t>(t_lastError.size(), size - 1);
    std::memcpy(buffer, t_lastError.data(), n);
    buffer[n] = 0;
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_SetNoteCallback(DR_DetailCallback callback) {
    std::lock_guard<std::mutex> guard(NoteLock());
    NoteCallback() = callback;
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_SetDiskImage(const char* path) {
    std::lock_guard<std::mutex> guard(Lib().lock);
    // A null path is stored as empty, which later calls report as "no disk image".
    Lib().image = path ? path : "";
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_GetMediaPartInfo(MediaPartTable* table) {
    if (!table)
        return PLATTERIO_E_ARGUMENT;
    // Zeroing first leaves every unused entry all zero after the last media part.
    std::memset(table, 0, sizeof *table);
    std::string path = DriveZero();
    if (path.empty())
        return Noted(PLATTERIO_E_OPEN, "no disk image is named");
    std::shared_lock<std::shared_mutex> image(ImageLock());
    CDiskImage disk;
    int r = disk.Open(path);
    if (r != PLATTERIO_OK)
        return Noted(r, disk.Error());
    int count = 0;
    for (const CDiskImage::Part& p : disk.Parts()) {
        // Only parts of kind 1 (media) are listed. `partIndex` keeps each part's place in the disk
        // header's table, so gaps stay visible.
        if (p.kind != 1)
            continue;
        MediaPartEntry& e = table->entries[count++];
        e.drive = 0;
        e.partIndex = p.index;
        e.firstSector = p.firstSector;
        e.sectorCount = p.sectorCount;
        e.serial = p.serial;
        e.sectorSize = CDiskImage::kSectorSize;
    }
    return count;
}

PLATTERIO_API int DR_FormatMediaPart(MediaPartTable* table) {
    if (!table)
        return PLATTERIO_E_ARGUMENT;
    const MediaPartEntry& e = table->entries[0];
    std::string path = DriveZero();
    if (e.drive != 0 || path.empty())
        return PLATTERIO_E_OPEN;
    std::unique_lock<std::shared_mutex> image(ImageLock());
    // Everything is checked on the descriptor that will be written: only a regular file that
    // carries the signature, whose part matches the entry, is ever changed.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EACCES || errno == EROFS || errno == EPERM ? PLATTERIO_E_READ_ONLY
                                                                   : PLATTERIO_E_OPEN;
    // Closes the descriptor on every return path below.
    auto closer = std::unique_ptr<int, void (*)(int*)>(&fd, [](int* f) { ::close(*f); });
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return PLATTERIO_E_NOT_IMAGE;
    // An image nobody may write (as an operator marks evidence) stays as it is, also for
    // a user whom the system would let write.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return PLATTERIO_E_READ_ONLY;
    uint8_t sector[CDiskImage::kSectorSize];
    // Disk header layout as read here: signature in bytes 0..7, then u32 version, u32 sector size,
    // u64 sector count and u32 part count. The part table starts at byte 32.
    if (::pread(fd, sector, sizeof sector, 0) != static_cast<ssize_t>(sizeof sector) ||
        std::memcmp(sector, "KVDISK01", 8) != 0)
        return PLATTERIO_E_NOT_IMAGE;
    ByteReader r(sector + 8, sizeof sector - 8);
    uint32_t version = r.u32();
    uint32_t sectorSize = r.u32();
    uint64_t sectors = r.u64();
    uint32_t partCount = r.u32();
    // With partIndex below partCount and partCount at most 16, the entry at 32+16*index ends by
    // byte 288, inside the 512-byte sector. `sectors` must fit in the file's actual size.
    if (version != 1 || sectorSize != CDiskImage::kSectorSize ||
        partCount > CDiskImage::kMaxParts || e.partIndex >= partCount ||
        sectors > static_cast<uint64_t>(st.st_size) / CDiskImage::kSectorSize)
        return PLATTERIO_E_DAMAGED;
    // Each part entry is four u32 values: kind, first sector, sector count and serial. All of them
    // must match the caller's entry.
    const uint8_t* pe = sector + 32 + e.partIndex * 16;
    // `firstSector == 0` is refused so the part header written below can never be sector 0, the
    // disk header. The 64-bit sum keeps firstSector+sectorCount from wrapping.
    if (LoadLE32(pe) != 1 || LoadLE32(pe + 4) != e.firstSector ||
        LoadLE32(pe + 8) != e.sectorCount || LoadLE32(pe + 12) != e.serial ||
        e.sectorSize != CDiskImage::kSectorSize || e.firstSector == 0 ||
        uint64_t{e.firstSector} + e.sectorCount > sectors)
        return PLATTERIO_E_PART;
    off_t at = static_cast<off_t>(uint64_t{e.firstSector} * CDiskImage::kSectorSize);
    uint8_t part[CDiskImage::kSectorSize];
    // The part's first sector must carry its own signature and the same serial before it is
    // changed.
    if (::pread(fd, part, sizeof part, at) != static_cast<ssize_t>(sizeof part) ||
        std::memcmp(part, "KVMEDIA1", 8) != 0 || LoadLE32(part + 8) != e.serial)
        return PLATTERIO_E_DAMAGED;
    // Only this one sector is rewritten. The u32 words at 12 and 16 become 0. The word at 20 goes
    // up by one and wraps from 0xFFFFFFFF to 0.
    StoreLE32(part + 12, 0);
    StoreLE32(part + 16, 0);
    StoreLE32(part + 20, LoadLE32(part + 20) + 1);
    // fsync makes the call return OK only after the changed sector has reached storage.
    if (::pwrite(fd, part, sizeof part, at) != static_cast<ssize_t>(sizeof part) ||
        ::fsync(fd) != 0)
        return PLATTERIO_E_IO;
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_GetDiskDetail(const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                                   uint32_t v4, DR_DetailCallback callback) {
    if (!callback)
        return PLATTERIO_E_ARGUMENT;
    // The whole description is printed under the shared image lock, so a format cannot change the
    // image while it runs.
    std::shared_lock<std::shared_mutex> image(ImageLock());
    CDiskImage disk;
    std::string path = ResolveDrivePath(drive, DriveZero());
    int r = path.empty() ? PLATTERIO_E_OPEN : disk.Open(path);
    if (r != PLATTERIO_OK) {
        // When the path is empty, Open was never called and Error() is empty. Noted then stores
        // the generic text that the next line prints.
        Noted(r, disk.Error());
        callback("Disk: %s cannot be read (error %d): %s\n", path.c_str(), r, t_lastError.c_str());
        return r;
    }
    callback("Disk: %s\n", path.c_str());
    callback("Sectors: %llu of %u bytes\n", static_cast<unsigned long long>(disk.SectorCount()),
             CDiskImage::kSectorSize);
    callback("Parts: %u\n", static_cast<unsigned>(disk.Parts().size()));
    for (const CDiskImage::Part& p : disk.Parts())
        callback("Part %u: %s, first sector %u, %u sectors, serial %08X\n", p.index,
                 p.kind == 1   ? "media"
                 : p.kind == 2 ? "system"
                               : "other",
                 p.firstSector, p.sectorCount, p.serial);
    r = disk.OpenPart(v1, v2, v3, v4);
    if (r != PLATTERIO_OK) {
        callback("Media part: cannot be read (error %d)\n", r);
        return r;
    }
    const CDiskImage::PartHeader& h = disk.Header();
    // The first sector and serial printed are the caller's v1 and v3. OpenPart has already
    // accepted them.
    callback("Media part: first sector %u, serial %08X, model %s, formatted %u times\n", v1, v3,
             h.model.c_str(), h.formatCount);
    std::vector<CDiskImage::Unit> units;
    r = disk.ReadUnits(&units);
    // The header's unit count is printed before the chain result, so it still shows when the chain
    // is damaged.
    callback("Units: %u\n", h.unitCount);
    if (r != PLATTERIO_OK) {
        callback("Unit chain: damaged (error %d)\n", r);
        return r;
    }
    for (const CDiskImage::Unit& u : units) {
        Civil c = ToCivil(u.start);
        callback("block%u  %04d-%02d-%02d %02d:%02d:%02d  %u recordings\n", u.block, c.year,
                 c.month, c.day, c.hour, c.minute, c.second, u.recordCount);
        std::vector<CDiskImage::Record> records;
        r = disk.ReadRecords(u, &records);
        // Unlike the searches, a unit whose record table cannot be read ends the description with
        // that error.
        if (r != PLATTERIO_OK) {
            callback("  recordings: damaged (error %d)\n", r);
            return r;
        }
        for (const CDiskImage::Record& rec : records) {
            if (!rec.damage.empty()) {
                callback("  record %u: damaged, %s\n", rec.item.w1, rec.damage.c_str());
                continue;
            }
            Civil s = ToCivil(rec.item.w4);
            Civil e = ToCivil(rec.item.w5);
            // Only the start carries a date. The end is printed as a time of day, so an end on the
            // next day shows only its hours.
            callback(
                "  channel %u  %04d-%02d-%02d %02d:%02d:%02d ~ %02d:%02d:%02d  %u frames, "
                "%u bytes, events %08X\n",
                RecordChannel(rec.item), s.year, s.month, s.day, s.hour, s.minute, s.second, e.hour,
                e.minute, e.second, rec.item.w7, rec.dataLength, rec.item.w6);
        }
    }
    return PLATTERIO_OK;
}

PLATTERIO_API uint32_t DR_Search_Init(const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                                      uint32_t v4) {
    // The handle is built and its image opened before it enters the table. On failure no id is
    // used up, 0 is returned, and the reason is in DR_GetLastErrorText.
    auto h = std::make_shared<SearchHandle>();
    std::shared_lock<std::shared_mutex> image(ImageLock());
    if (OpenImagePart(&h->image, drive, v1, v2, v3, v4) != PLATTERIO_OK)
        return 0;
    return AddHandle(Lib().searches, std::move(h));
}

PLATTERIO_API int DR_GetDateInfo(uint32_t search, CCommList<uint32_t>* days) {
    if (!days)
        return PLATTERIO_E_ARGUMENT;
    std::vector<CDiskImage::Record> records;
    int r = Collect(search, &records, 0, false);
    if (r != PLATTERIO_OK)
        return r;
    std::set<uint32_t> starts;
    // Each start is cut down to its day, and the set removes duplicates and sorts ascending.
    // Example: 90000 and 100000 both give 86400.
    for (const CDiskImage::Record& rec : records)
        starts.insert(rec.item.w4 - rec.item.w4 % 86400);
    for (uint32_t d : starts)
        days->Append(d);
    return static_cast<int>(starts.size());
}

PLATTERIO_API int DR_FreeDateInfo(CCommList<uint32_t>* days) {
    if (!days)
        return PLATTERIO_E_ARGUMENT;
    days->Clear();
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_GetUnitList(uint32_t search, CCommList<UnitItem_t>* units) {
    if (!units)
        return PLATTERIO_E_ARGUMENT;
    return WithUnits(search, [&](const CDiskImage&, const std::vector<CDiskImage::Unit>& list) {
        // The list is appended to, not cleared first. A list filled earlier keeps its old nodes
        // before the new ones.
        for (const CDiskImage::Unit& u : list)
            units->Append(UnitItem_t{u.block, u.start});
        return static_cast<int>(list.size());
    });
}

PLATTERIO_API int DR_FreeUnitList(CCommList<UnitItem_t>* units) {
    if (!units)
        return PLATTERIO_E_ARGUMENT;
    units->Clear();
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_Search(uint32_t search, const DiskSearchCondition* condition,
                            CCommList<RecordItem_t>* records) {
    if (!condition || !records)
        return PLATTERIO_E_ARGUMENT;
    std::vector<CDiskImage::Record> all;
    int r = Collect(search, &all, 0, false);
    if (r != PLATTERIO_OK)
        return r;
    int count = 0;
    for (const CDiskImage::Record& rec : all) {
        // Both bounds apply to the start (`w4`) only and both are included: with from 1000 and to
        // 2000, a start of 2000 matches. `kind` and `reserved` are not read.
        if (rec.item.w4 < condition->from || rec.item.w4 > condition->to)
            continue;
        if (condition->channel != 255 && RecordChannel(rec.item) != condition->channel)
            continue;
        records->Append(rec.item);
        ++count;
    }
    return count;
}

PLATTERIO_API int DR_SearchUnit(uint32_t search, uint32_t unit, CCommList<RecordItem_t>* records) {
    if (!records)
        return PLATTERIO_E_ARGUMENT;
    std::vector<CDiskImage::Record> all;
    int r = Collect(search, &all, unit, true);
    if (r != PLATTERIO_OK)
        return r;
    for (const CDiskImage::Record& rec : all)
        records->Append(rec.item);
    // A unit missing from the chain gives 0, not an error.
    return static_cast<int>(all.size());
}

PLATTERIO_API int DR_FreeSearch(CCommList<RecordItem_t>* records) {
    if (!records)
        return PLATTERIO_E_ARGUMENT;
    records->Clear();
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_Search_Quit(uint32_t search) {
    return RemoveHandle(Lib().searches, search);
}

PLATTERIO_API uint32_t DR_Read_Init(const char* drive, uint32_t v1, uint32_t v2, uint32_t v3,
                                    uint32_t v4) {
    auto h = std::make_shared<ReadHandle>();
    std::shared_lock<std::shared_mutex> image(ImageLock());
    // Same order as DR_Search_Init: the handle enters the table only with its part open.
    if (OpenImagePart(&h->image, drive, v1, v2, v3, v4) != PLATTERIO_OK)
        return 0;
    return AddHandle(Lib().reads, std::move(h));
}

PLATTERIO_API int DR_GetInfo(uint32_t read, DiskRecordInfo* info, const RecordItem_t* record) {
    if (!info || !record)
        return PLATTERIO_E_ARGUMENT;
    auto h = FindHandle(Lib().reads, read);
    if (!h)
        return PLATTERIO_E_HANDLE;
    std::shared_lock<std::shared_mutex> image(ImageLock());
    std::lock_guard<std::mutex> guard(h->lock);
    CDiskImage::Record rec;
    // FindRecord checks the caller's record against the image before any of its data is read.
    int r = h->image.FindRecord(*record, &rec);
    if (r == PLATTERIO_OK)
        r = h->image.ReadInfo(rec, info);
    return Noted(r);
}

PLATTERIO_API int DR_StartRead(uint32_t read, int reserved, const RecordItem_t* record) {
    if (reserved != 0 || !record)
        return PLATTERIO_E_ARGUMENT;
    auto h = FindHandle(Lib().reads, read);
    if (!h)
        return PLATTERIO_E_HANDLE;
    std::shared_lock<std::shared_mutex> image(ImageLock());
    std::lock_guard<std::mutex> guard(h->lock);
    CDiskImage::Record rec;
    int r = h->image.FindRecord(*record, &rec);
    if (r != PLATTERIO_OK)
        return Noted(r);
    int stream;
    {
        // The handle lock is already held, and the library lock is taken inside it. That matches
        // the order in ImageLock's comment.
        std::lock_guard<std::mutex> lib(Lib().lock);
        stream = Lib().nextStream++;
        if (Lib().nextStream <= 0)
            Lib().nextStream = 1;
    }
    // Replacing `stream` ends any previous stream on this handle. Its value no longer matches, so
    // DR_ReadFrame refuses it.
    h->stream = stream;
    h->record = rec;
    h->offset = 0;
    return stream;
}

PLATTERIO_API int DR_ReadFrame(uint32_t read, int stream, DiskFrameHeader* header, uint8_t** data) {
    if (!header || !data)
        return PLATTERIO_E_ARGUMENT;
    *data = nullptr;
    auto h = FindHandle(Lib().reads, read);
    if (!h)
        return PLATTERIO_E_HANDLE;
    std::shared_lock<std::shared_mutex> image(ImageLock());
    std::lock_guard<std::mutex> guard(h->lock);
    if (h->stream == 0 || h->stream != stream)
        return PLATTERIO_E_HANDLE;
    std::vector<uint8_t> bytes;
    DiskFrameHeader frame{};
    // Works on a copy of the offset, so an error or the end (1) leaves the stream where it was.
    // The result 1 goes through Noted unchanged and sets no reason.
    uint64_t offset = h->offset;
    int r = h->image.ReadFrame(h->record, &offset, &frame, &bytes);
    if (r != PLATTERIO_OK)
        return Noted(r);
    // At least one byte is allocated, so a zero-length frame still gives a non-null pointer that
    // DR_FreeFrame releases.
    auto copy = std::make_unique<uint8_t[]>(bytes.size() ? bytes.size() : 1);
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    h->offset = offset;
    *header = frame;
    *data = copy.release();
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_FreeFrame(uint8_t** data) {
    if (!data)
        return PLATTERIO_E_ARGUMENT;
    // delete[] matches the array from make_unique<uint8_t[]> in DR_ReadFrame. A null pointer is a
    // no-op.
    delete[] * data;
    *data = nullptr;
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_StopRead(uint32_t read, int stream) {
    auto h = FindHandle(Lib().reads, read);
    if (!h)
        return PLATTERIO_E_HANDLE;
    // No image lock is needed here, because only the stream value changes and no image data is
    // read.
    std::lock_guard<std::mutex> guard(h->lock);
    if (h->stream == 0 || h->stream != stream)
        return PLATTERIO_E_HANDLE;
    h->stream = 0;
    return PLATTERIO_OK;
}

PLATTERIO_API int DR_Read_Quit(uint32_t read) {
    // Waits for a running call on the handle, as DR_Search_Quit does. The image is released with
    // the last reference.
    return RemoveHandle(Lib().reads, read);
}
