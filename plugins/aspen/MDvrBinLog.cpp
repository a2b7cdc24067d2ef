/*
 * Reads the recorder's binary alarm and operation logs and passes each recognised entry to Report
 * with its time, class and code. ReadAll picks the entry size and decoder from the file's name,
 * then reads fixed-size entries after the header until a whole entry can no longer be read, so a
 * partial tail is dropped. It returns the number reported, or -1 when the file or its header
 * cannot be read; ReadByDate only walks the file.
 */
#include "MDvrBinLog.h"

#include <cstring>
#include <string>

#include "ByteReader.h"
#include "MDvrEventCodes.h"
#include "PathUtil.h"
#include "ReadOnlyFile.h"

int CMDvrBinLog::ReadByDate(const char* path, int, int, int) {
    ReadOnlyFile file;
    if (!path || !file.Open(path))
        return -1;
    // These logs carry no day filter of their own: the blocks are passed over unreported.
    uint8_t block[kDateBlockSize];
    int64_t offset = 0;
    // The walk ends at the first block that cannot be read whole.
    while (file.ReadExactAt(offset, block, sizeof block))
        offset += kDateBlockSize;
    return 0;
}

int CMDvrBinLog::ReadAll(const char* path) {
    ReadOnlyFile file;
    uint8_t header[kHeaderSize];
    if (!path || !file.Open(path) || !file.ReadExactAt(0, header, sizeof header))
        return -1;
    // The kind comes from the file's own name, not from the folders above it.
    std::string name = PathFileName(path);
    size_t entrySize = 0;
    int (CMDvrBinLog::*report)(const uint8_t*) = nullptr;
    if (name.find("Alarm_") != std::string::npos) {
        entrySize = kAlarmEntrySize;
        report = &CMDvrBinLog::ReportAlarm;
    } else if (name.find("Operate_") != std::string::npos) {
        entrySize = kOperateEntrySize;
        report = &CMDvrBinLog::ReportOperation;
    } else {
        // A file that is neither kind reports nothing and is not an error.
        return 0;
    }
    int reported = 0;
    // Sized for the larger (alarm) entry, so it serves both entry sizes.
    uint8_t entry[kAlarmEntrySize];
    for (int64_t offset = kHeaderSize; file.ReadExactAt(offset, entry, entrySize);
         offset += static_cast<int64_t>(entrySize))
        reported += (this->*report)(entry);
    return reported;
}

int CMDvrBinLog::ReportAlarm(const uint8_t* entry) {
    int32_t code = MDvrAlarmFileCode(LoadLE32(entry + 4), LoadLE32(entry + 68),
                                     LoadLE32(entry + 72), LoadLE32(entry + 76));
    // Code 0 means the type has no event to report, so the entry is not counted.
    if (code == 0)
        return 0;
    // SYSTEMTIME order is year, month, day of week, day, hour, minute, second, milliseconds; day
    // of week and milliseconds stay 0.
    SYSTEMTIME time{entry[8], entry[9], 0, entry[10], entry[11], entry[12], entry[13], 0};
    Report(time, MDVRLOG_CLASS_ALARM, code);
    return 1;
}

int CMDvrBinLog::ReportOperation(const uint8_t* entry) {
    int32_t code = MDvrOperateFileCode(LoadLE32(entry + 12));
    if (code == 0)
        return 0;
    // The stored year counts from 2000, e.g. byte 24 gives 2024.
    SYSTEMTIME time{static_cast<uint16_t>(entry[4] + 2000),
                    entry[5],
                    0,
                    entry[6],
                    entry[7],
                    entry[8],
                    entry[9],
                    0};
    Report(time, MDVRLOG_CLASS_OPERATION, code);
    return 1;
}
