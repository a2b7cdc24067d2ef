// The disk reader: the input as a disk image, through every list, every recording's
// information and frames, and the disk description.
#include <cstdarg>
#include <cstdio>

#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "Platterio.h"

namespace {

// Formats each description line into a local buffer and drops it, so the formatting runs with no
// output; lines are cut at 512 bytes.
void Describe(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
}

}  // namespace

KORVANE_FUZZ_TARGET(platterio_disk) {
    std::string path = FuzzScratch::Instance().Write("disk.img", data, size);
    DR_SetDiskImage(path.c_str());
    MediaPartTable table;
    int parts = DR_GetMediaPartInfo(&table);
    // At most 20 partitions are walked, whatever count the table reports.
    for (int p = 0; p < parts && p < 20; ++p) {
        const MediaPartEntry& e = table.entries[p];
        DR_GetDiskDetail(path.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize,
                         &Describe);
        uint32_t search =
            DR_Search_Init(path.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize);
        // A zero handle means no search could start on this partition.
        if (!search)
            continue;
        CCommList<uint32_t> days;
        DR_GetDateInfo(search, &days);
        DR_FreeDateInfo(&days);
        CCommList<UnitItem_t> units;
        DR_GetUnitList(search, &units);
        for (auto* u = units.Head(); u; u = u->next) {
            CCommList<RecordItem_t> inUnit;
            DR_SearchUnit(search, u->value.block, &inUnit);
            DR_FreeSearch(&inUnit);
        }
        DR_FreeUnitList(&units);
        CCommList<RecordItem_t> records;
        DiskSearchCondition all{0, 0, 0, 0xFFFFFFFF, 255};
        DR_Search(search, &all, &records);
        uint32_t read =
            DR_Read_Init(path.c_str(), e.firstSector, e.sectorCount, e.serial, e.sectorSize);
        // Records are read only when the read handle started; each opens a stream and reads frames
        // until a nonzero result or 100000 frames, then stops it.
        for (auto* r = records.Head(); r && read; r = r->next) {
            DiskRecordInfo info;
            if (DR_GetInfo(read, &info, &r->value) == 0 &&
                !__builtin_memchr(info.name, 0, sizeof info.name))
                __builtin_trap();  // a name is always handed out with its end
            int stream = DR_StartRead(read, 0, &r->value);
            if (stream <= 0)
                continue;
            for (int n = 0; n < 100000; ++n) {
                DiskFrameHeader header;
                uint8_t* frame = nullptr;
                int result = DR_ReadFrame(read, stream, &header, &frame);
                if (result == 0 && header.length)
                    (void)*(volatile uint8_t*)&frame[header.length - 1];
                // The frame is freed after every call, whatever its result.
                DR_FreeFrame(&frame);
                if (result != 0)
                    break;
            }
            DR_StopRead(read, stream);
        }
        // The read handle is quit only if it opened; the record list is freed before the search is
        // quit.
        if (read)
            DR_Read_Quit(read);
        DR_FreeSearch(&records);
        DR_Search_Quit(search);
    }
    // Clearing the image and removing the file leaves no state for the next input.
    DR_SetDiskImage(nullptr);
    FuzzScratch::Instance().Remove("disk.img");
    return 0;
}
