#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platterio.h"
#include "ReadOnlyFile.h"

// An image file opened for reading, with its disk header checked, and (after OpenPart) one
// media part. Every structure is read with its bounds checked against the part and the file.
class CDiskImage {
public:
    static constexpr uint32_t kSectorSize = 512;
    static constexpr uint32_t kMaxParts = 16;
    static constexpr uint32_t kMaxUnits = 65536;
    static constexpr uint32_t kMaxRecordsPerUnit = 256;
    static constexpr uint32_t kMaxFrame = 8u << 20;
    static constexpr uint32_t kInfoSize = sizeof(DiskRecordInfo);

    struct Part {
        uint32_t index = 0;
        uint32_t kind = 0;
        uint32_t firstSector = 0;
        uint32_t sectorCount = 0;
        uint32_t serial = 0;
    };
    struct Unit {
        uint32_t sector = 0;
        uint32_t block = 0;
        uint32_t start = 0;
        uint32_t recordCount = 0;
        uint32_t next = 0;
    };
    struct Record {
        RecordItem_t item{};
        uint32_t dataSector = 0;
        uint32_t dataLength = 0;
        std::string damage;  // why its data cannot be read; empty for a sound entry
    };
    struct PartHeader {
        uint32_t unitCount = 0;
        uint32_t firstUnit = 0;
        uint32_t formatCount = 0;
        std::string model;
    };

    // PLATTERIO_OK or an error; Error() says what is wrong, with the place.
    int Open(const std::string& path);
    const std::string& Error() const { return m_error; }
    const std::vector<Part>& Parts() const { return m_parts; }
    uint64_t SectorCount() const { return m_sectors; }
    const std::string& Path() const { return m_file.Path(); }

    // Chooses the media part the four values name and reads its header.
    int OpenPart(uint32_t firstSector, uint32_t sectorCount, uint32_t serial, uint32_t sectorSize);
    const PartHeader& Header() const { return m_header; }

    // The unit chain in order.
    int ReadUnits(std::vector<Unit>* units) const;
    // Every entry of the unit; an entry whose data lies outside the part is kept with its
    // damage, so that entries keep their index.
    int ReadRecords(const Unit& unit, std::vector<Record>* records) const;
    // Finds the recording a record item names and checks it against the image.
    int FindRecord(const RecordItem_t& item, Record* record) const;
    int ReadInfo(const Record& record, DiskRecordInfo* info) const;
    // Reads the frame at `offset` bytes into the record's data: 0 a frame (offset moved past
    // it), 1 the end, or an error.
    int ReadFrame(const Record& record, uint64_t* offset, DiskFrameHeader* header,
                  std::vector<uint8_t>* data) const;

private:
    bool ReadPartBytes(uint64_t partSector, uint64_t size, void* out) const;
    int Fail(int result, const std::string& error);

    ReadOnlyFile m_file;
    uint64_t m_sectors = 0;
    std::vector<Part> m_parts;
    Part m_part;
    PartHeader m_header;
    std::string m_error;
};

// Resolves a drive path: "\\.\PhysicalDrive0" (either slash) is drive 0's image, any other
// text an image path. Empty when there is no such image.
std::string ResolveDrivePath(const char* drive, const std::string& driveZeroImage);
