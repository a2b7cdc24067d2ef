/*
 * Reads the event log as fixed-size binary entries and reports them through the base class
 * callback. Both public reads go through Walk, which reads the header and steps over entries by
 * index. For a date read, Walk skips entries of other days. ReportEntry turns each remaining entry
 * into zero or more events.
 */
#include "MDvrEventLog.h"

#include "ByteReader.h"
#include "MDvrEventCodes.h"
#include "ReadOnlyFile.h"

int CMDvrEventLog::ReadByDate(const char* path, int year, int month, int day) {
    DateFilter filter{year, month, day};
    return Walk(path, &filter);
}

int CMDvrEventLog::ReadAll(const char* path) {
    return Walk(path, nullptr);
}

int CMDvrEventLog::Walk(const char* path, const DateFilter* filter) {
    ReadOnlyFile file;
    uint8_t header[kHeaderSize];
    if (!path || !file.Open(path) || !file.ReadExactAt(0, header, sizeof header))
        return -1;
    // The count only bounds the walk; a log cut short ends at its last whole entry.
    uint32_t count = LoadLE32(header + 4);
    int reported = 0;
    uint8_t entry[kEntrySize];
    for (uint32_t i = 0; i < count; ++i) {
        // Computed in 64 bits so that a header count near 2^32 cannot wrap the offset of the
        // 48-byte entries.
        int64_t offset = static_cast<int64_t>(kHeaderSize) + static_cast<int64_t>(i) * kEntrySize;
        if (!file.ReadExactAt(offset, entry, sizeof entry))
            break;
        // Entries store the year less 2000, so a byte of 24 matches a filter year of 2024.
        if (filter && (entry[0] + 2000 != filter->year || entry[1] != filter->month ||
                       entry[2] != filter->day))
            continue;
        // A walk without a filter is the ReadAll case, where only alarms count.
        reported += ReportEntry(entry, filter == nullptr);
    }
    return reported;
}

int CMDvrEventLog::ReportEntry(const uint8_t* entry, bool alarmsOnly) {
    SYSTEMTIME time{static_cast<uint16_t>(entry[0] + 2000),
                    entry[1],
                    0,
                    entry[2],
                    entry[3],
                    entry[4],
                    entry[5],
                    0};
    uint32_t kind = LoadLE32(entry + 8);
    uint32_t value = LoadLE32(entry + 12);
    if (kind == kKindAlarm) {
        int32_t codes[kMDvrMaxAlarmFlagCodes];
        int n = MDvrAlarmFlagCodes(value, codes);
        for (int i = 0; i < n; ++i)
            Report(time, MDVRLOG_CLASS_ALARM, codes[i]);
        // One alarm entry may report several events. The count is returned even when no callback
        // is set, since Report only skips the call.
        return n;
    }
    if (alarmsOnly)
        return 0;
    int32_t code = 0;
    int32_t eventClass = 0;
    if (kind == kKindOperation) {
        code = MDvrOperationCode(value);
        eventClass = MDVRLOG_CLASS_OPERATION;
    } else if (kind == kKindSystem) {
        code = MDvrSystemCode(value);
        eventClass = MDVRLOG_CLASS_SYSTEM;
    }
    if (code == 0)
        return 0;
    Report(time, eventClass, code);
    return 1;
}
