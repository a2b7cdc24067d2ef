/*
 * Reads a recorder disk image. Open checks the file and its first sector, which holds the disk
 * header, and loads a bounded table of parts. OpenPart selects one part by exact geometry and
 * serial and reads its header. ReadUnits walks the part's chain of units, and ReadRecords expands
 * one unit's record table. FindRecord, ReadInfo and ReadFrame locate a record from its item, then
 * read its info block and frames. Sector numbers, counts and lengths taken from the image are
 * bounded against the disk, the part or fixed maxima, and the unit chain is checked for loops.
 */
#include "DiskImage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "ByteReader.h"

namespace {

constexpr char kDiskSignature[8] = {'K', 'V', 'D', 'I', 'S', 'K', '0', '1'};
constexpr char kPartSignature[8] = {'K', 'V', 'M', 'E', 'D', 'I', 'A', '1'};

// `value` × `factor` in decimal, exact however large: a product past 64 bits is worked out on
// the digits rather than wrapped.
std::string ProductText(uint64_t value, uint32_t factor) {
    std::string digits = std::to_string(value);
    uint64_t carry = 0;
    // Multiplies digit by digit from the right, carrying the excess. Worked: 123 × 512: 3·512 =
    // 1536 leaves 6 carry 153; 2·512 + 153 = 1177 leaves 7 carry 117; 1·512 + 117 = 629 leaves 9
    // carry 62. The carry's digits are then put in front, giving 62976.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        const uint64_t d = static_cast<uint64_t>(*it - '0') * factor + carry;
        *it = static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    std::string front;
    for (; carry > 0; carry /= 10)
        front.insert(front.begin(), static_cast<char>('0' + carry % 10));
    digits.insert(0, front);
    // Leading zeros arise only when the product is zero; stripping them, and falling back to "0",
    // gives one spelling for every value.
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}
constexpr char kUnitSignature[4] = {'U', 'N', 'I', 'T'};
constexpr uint32_t kUnitHeader = 24;
constexpr uint32_t kRecordEntry = 32;
constexpr uint32_t kFrameHeader = 20;

bool HasNul(const char* text, size_t size) {
    return std::memchr(text, 0, size) != nullptr;
}

}  // namespace

int CDiskImage::Fail(int result, const std::string& error) {
    m_error = error;
    return result;
}

int CDiskImage::Open(const std::string& path) {
    m_parts.clear();
    m_error.clear();
    if (path.empty())
        return Fail(PLATTERIO_E_OPEN, "no disk image is named");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Fail(PLATTERIO_E_OPEN, path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return Fail(PLATTERIO_E_NOT_IMAGE, path + " is a folder, not a disk image");
    if (!S_ISREG(st.st_mode))
        return Fail(PLATTERIO_E_NOT_IMAGE, path + " is not a regular file");
    // EACCES and EPERM count as failing to open; any other errno is reported as an I/O error.
    if (!m_file.Open(path))
        return Fail(errno == EACCES || errno == EPERM ? PLATTERIO_E_OPEN : PLATTERIO_E_IO,
                    path + " cannot be read: " + std::strerror(errno));
    const int64_t size = m_file.Size();
    if (size == 0)
        return Fail(PLATTERIO_E_NOT_IMAGE, path + " is empty (0 bytes), not a disk image");
    uint8_t sector[kSectorSize] = {};
    const int64_t got = m_file.ReadAt(0, sector, sizeof sector);
    if (got < 0)
        return Fail(PLATTERIO_E_IO, path + " cannot be read: " + std::strerror(errno));
    // Fewer than 8 bytes, or the wrong 8, means the file is not a disk image at all. The right
    // signature in a file shorter than a sector instead means a cut-short image.
    if (got < 8 || std::memcmp(sector, kDiskSignature, 8) != 0)
        return Fail(PLATTERIO_E_NOT_IMAGE,
                    path +
                        " is not a recorder disk image: it does not begin with the disk "
                        "signature");
    if (got < static_cast<int64_t>(sizeof sector))
        return Fail(PLATTERIO_E_TRUNCATED, path + " is cut short at byte " + std::to_string(got) +
                                               ": its disk header alone takes " +
                                               std::to_string(kSectorSize));
    ByteReader r(sector, sizeof sector);
    r.skip(8);
    uint32_t version = r.u32();
    uint32_t sectorSize = r.u32();
    uint64_t sectors = r.u64();
    uint32_t partCount = r.u32();
    // Skips one 32-bit field that is not used. The part entries follow in the same sector.
    r.u32();
    if (version != 1 || sectorSize != kSectorSize)
        return Fail(PLATTERIO_E_DAMAGED, path + ": unknown layout version " +
                                             std::to_string(version) + " or sector size " +
                                             std::to_string(sectorSize));
    // Dividing the file size, instead of multiplying the sector count, avoids overflow. The byte
    // total in the message comes from ProductText, which cannot wrap.
    if (sectors > static_cast<uint64_t>(size) / kSectorSize)
        return Fail(PLATTERIO_E_TRUNCATED, path + " is cut short at byte " + std::to_string(size) +
                                               ": its disk header declares " +
                                               std::to_string(sectors) + " sectors, " +
                                               ProductText(sectors, kSectorSize) + " bytes");
    if (partCount > kMaxParts)
        return Fail(PLATTERIO_E_BOUNDS, path + ": the disk header counts " +
                                            std::to_string(partCount) + " parts, at most " +
                                            std::to_string(kMaxParts) + " are possible");
    m_sectors = sectors;
    for (uint32_t i = 0; i < partCount; ++i) {
        Part p;
        p.index = i;
        p.kind = r.u32();
        p.firstSector = r.u32();
        p.sectorCount = r.u32();
        p.serial = r.u32();
        // Sector 0 holds the disk header, so no part may start there. The end is summed in 64
        // bits, so firstSector + sectorCount cannot wrap around and pass the check.
        if (p.firstSector == 0 || p.sectorCount == 0 ||
            uint64_t{p.firstSector} + p.sectorCount > m_sectors)
            return Fail(PLATTERIO_E_BOUNDS,
                        path + ": part " + std::to_string(i) + " (sectors " +
                            std::to_string(p.firstSector) + " to " +
                            std::to_string(uint64_t{p.firstSector} + p.sectorCount) +
                            ") lies outside the disk's " + std::to_string(m_sectors) + " sectors");
        m_parts.push_back(p);
    }
    return PLATTERIO_OK;
}

bool CDiskImage::ReadPartBytes(uint64_t partSector, uint64_t size, void* out) const {
    // Checks begin against the part size and size against what remains, never begin + size, which
    // could wrap. Worked: in a 4-sector part, sector 4 with size 0 passes, but sector 4 with size
    // 1 fails.
    uint64_t begin = partSector * kSectorSize;
    uint64_t partBytes = uint64_t{m_part.sectorCount} * kSectorSize;
    if (begin > partBytes || size > partBytes - begin)
        return false;
    return m_file.ReadExactAt(
        static_cast<int64_t>(uint64_t{m_part.firstSector} * kSectorSize + begin), out,
        static_cast<size_t>(size));
}

int CDiskImage::OpenPart(uint32_t firstSector, uint32_t sectorCount, uint32_t serial,
                         uint32_t sectorSize) {
    if (sectorSize != kSectorSize)
        return PLATTERIO_E_PART;
    // The loop does not stop at a match, so if two kind-1 entries share geometry and serial, the
    // later one is used.
    const Part* found = nullptr;
    for (const Part& p : m_parts)
        if (p.kind == 1 && p.firstSector == firstSector && p.sectorCount == sectorCount &&
            p.serial == serial)
            found = &p;
    if (!found)
        return PLATTERIO_E_PART;
    m_part = *found;
    uint8_t sector[kSectorSize];
    if (!ReadPartBytes(0, kSectorSize, sector))
        return PLATTERIO_E_IO;
    if (std::memcmp(sector, kPartSignature, 8) != 0)
        return PLATTERIO_E_DAMAGED;
    // After the signature the reader takes the serial, unit count, first unit sector and format
    // count in that order. The model text follows at byte 24, at most 32 bytes, cut at its first
    // NUL.
    ByteReader r(sector + 8, sizeof sector - 8);
    if (r.u32() != serial)
        return PLATTERIO_E_PART;
    m_header.unitCount = r.u32();
    m_header.firstUnit = r.u32();
    m_header.formatCount = r.u32();
    const char* model = reinterpret_cast<const char*>(sector + 24);
    m_header.model.assign(model, strnlen(model, 32));
    if (m_header.unitCount > kMaxUnits)
        return PLATTERIO_E_BOUNDS;
    return PLATTERIO_OK;
}

int CDiskImage::ReadUnits(std::vector<Unit>* units) const {
    units->clear();
    std::set<uint32_t> seen;
    // Follows the next links from the header's first unit until a zero sector. The set of visited
    // sectors turns a cycle into PLATTERIO_E_LOOP rather than an endless walk.
    uint32_t sector = m_header.firstUnit;
    while (sector != 0) {
        if (units->size() >= m_header.unitCount)
            return PLATTERIO_E_BOUNDS;  // more units chained than the header counts
        if (!seen.insert(sector).second)
            return PLATTERIO_E_LOOP;
        uint8_t head[kUnitHeader];
        if (!ReadPartBytes(sector, sizeof head, head))
            return PLATTERIO_E_BOUNDS;
        if (std::memcmp(head, kUnitSignature, 4) != 0)
            return PLATTERIO_E_DAMAGED;
        Unit u;
        u.sector = sector;
        // After the signature come block, start, record count and next link at bytes 4, 8, 12 and
        // 16; bytes 20 to 23 are not read.
        u.block = LoadLE32(head + 4);
        u.start = LoadLE32(head + 8);
        u.recordCount = LoadLE32(head + 12);
        u.next = LoadLE32(head + 16);
        if (u.recordCount > kMaxRecordsPerUnit)
            return PLATTERIO_E_BOUNDS;
        units->push_back(u);
        sector = u.next;
    }
    if (units->size() != m_header.unitCount)
        return PLATTERIO_E_BOUNDS;  // the chain ends before the counted units
    return PLATTERIO_OK;
}

int CDiskImage::ReadRecords(const Unit& unit, std::vector<Record>* records) const {
    records->clear();
    // Header and entries are fetched in one bounded read, so a record table that runs past the
    // part fails the whole unit.
    std::vector<uint8_t> area(kUnitHeader + size_t{unit.recordCount} * kRecordEntry);
    if (!ReadPartBytes(unit.sector, area.size(), area.data()))
        return PLATTERIO_E_BOUNDS;
    uint64_t partBytes = uint64_t{m_part.sectorCount} * kSectorSize;
    for (uint32_t i = 0; i < unit.recordCount; ++i) {
        const uint8_t* e = area.data() + kUnitHeader + size_t{i} * kRecordEntry;
        Record rec;
        // An item combines where the record sits (block, index in the unit, unit sector) with
        // values from its entry. FindRecord later checks the location and three of those values.
        rec.item.w0 = unit.block;
        rec.item.w1 = i;
        rec.item.w2 = LoadLE32(e);
        rec.item.w3 = unit.sector;
        rec.item.w4 = LoadLE32(e + 4);
        rec.item.w5 = LoadLE32(e + 8);
        rec.dataSector = LoadLE32(e + 12);
        rec.dataLength = LoadLE32(e + 16);
        rec.item.w6 = LoadLE32(e + 20);
        rec.item.w7 = LoadLE32(e + 24);
        uint64_t begin = uint64_t{rec.dataSector} * kSectorSize;
        // A record whose data starts at sector 0, is too short for its info block, or runs past
        // the part is kept but marked damaged. Listings therefore still show it, while FindRecord
        // refuses it.
        if (rec.dataSector == 0 || rec.dataLength < kInfoSize || begin > partBytes ||
            rec.dataLength > partBytes - begin)
            rec.damage = "its data (" + std::to_string(rec.dataLength) + " bytes at sector " +
                         std::to_string(rec.dataSector) + ") lies outside the part's " +
                         std::to_string(partBytes) + " bytes";
        records->push_back(rec);
    }
    return PLATTERIO_OK;
}

int CDiskImage::FindRecord(const RecordItem_t& item, Record* record) const {
    // The unit must be one of the chain, so a made-up sector is never read as a unit.
    std::vector<Unit> units;
    int r = ReadUnits(&units);
    if (r != PLATTERIO_OK)
        return r;
    for (const Unit& u : units) {
        if (u.sector != item.w3)
            continue;
        if (u.block != item.w0 || item.w1 >= u.recordCount)
            return PLATTERIO_E_RECORD;
        std::vector<Record> records;
        r = ReadRecords(u, &records);
        if (r != PLATTERIO_OK)
            return r;
        const Record& found = records[item.w1];
        if (found.item.w2 != item.w2 || found.item.w4 != item.w4 || found.item.w5 != item.w5)
            return PLATTERIO_E_RECORD;
        if (!found.damage.empty())
            return PLATTERIO_E_BOUNDS;
        *record = found;
        return PLATTERIO_OK;
    }
    return PLATTERIO_E_RECORD;
}

int CDiskImage::ReadInfo(const Record& record, DiskRecordInfo* info) const {
    DiskRecordInfo raw;
    if (!ReadPartBytes(record.dataSector, sizeof raw, &raw))
        return PLATTERIO_E_BOUNDS;
    // Name and device must each hold a NUL within their arrays, so that both can be read as C
    // strings.
    if (!HasNul(raw.name, sizeof raw.name) || !HasNul(raw.device, sizeof raw.device))
        return PLATTERIO_E_DAMAGED;
    *info = raw;
    return PLATTERIO_OK;
}

int CDiskImage::ReadFrame(const Record& record, uint64_t* offset, DiskFrameHeader* header,
                          std::vector<uint8_t>* data) const {
    // The offset is a cursor from the start of the record's data. Anything before the end of the
    // info block is moved past it, so an offset of 0 starts at the first frame.
    if (*offset < kInfoSize)
        *offset = kInfoSize;
    // Landing exactly on the end returns 1, the end-of-frames signal; any other shortfall below a
    // frame header counts as damage.
    if (*offset == record.dataLength)
        return 1;
    if (*offset > record.dataLength || record.dataLength - *offset < kFrameHeader)
        return PLATTERIO_E_BOUNDS;
    uint64_t at = uint64_t{record.dataSector} * kSectorSize + *offset;
    uint8_t head[kFrameHeader];
    uint64_t partBytes = uint64_t{m_part.sectorCount} * kSectorSize;
    if (at > partBytes || partBytes - at < sizeof head)
        return PLATTERIO_E_BOUNDS;
    int64_t fileAt = static_cast<int64_t>(uint64_t{m_part.firstSector} * kSectorSize + at);
    if (!m_file.ReadExactAt(fileAt, head, sizeof head))
        return PLATTERIO_E_IO;
    DiskFrameHeader h;
    // The frame header holds the 64-bit time at 0, then type, channel and payload length at 8, 12
    // and 16.
    h.time = LoadLE64(head);
    h.type = LoadLE32(head + 8);
    h.channel = LoadLE32(head + 12);
    h.length = LoadLE32(head + 16);
    // Payload bytes must fit both in what the record has left and under kMaxFrame. Worked: data of
    // kInfoSize + 30 bytes with one 10-byte frame moves the offset from kInfoSize to kInfoSize +
    // 30, so the next call returns 1.
    uint64_t left = record.dataLength - *offset - kFrameHeader;
    if (h.length > kMaxFrame || h.length > left)
        return PLATTERIO_E_BOUNDS;
    data->resize(h.length);
    if (h.length && !m_file.ReadExactAt(fileAt + kFrameHeader, data->data(), h.length))
        return PLATTERIO_E_IO;
    *header = h;
    *offset += kFrameHeader + h.length;
    return PLATTERIO_OK;
}

std::string ResolveDrivePath(const char* drive, const std::string& driveZeroImage) {
    if (!drive || !*drive)
        return "";
    std::string d = drive;
    for (char& c : d)
        if (c == '\\')
            c = '/';
    // Backslashes become forward slashes only for comparing. Physical drive 0 stands for the given
    // image, and any other device path is refused. Every other name is returned exactly as given,
    // backslashes included.
    if (d == "//./PhysicalDrive0")
        return driveZeroImage;
    if (d.rfind("//./", 0) == 0)
        return "";  // another physical drive: none is ever opened
    return drive;
}
