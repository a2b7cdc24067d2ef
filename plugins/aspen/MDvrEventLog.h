#pragma once

#include <cstddef>
#include <cstdint>

#include "MDvrLogBase.h"

// The recorder's "mdvr.log": a 32-byte header whose u32 at 4 counts the entries, then
// 48-byte entries: year - 2000, month, day, hour, minute, second in bytes 0 to 5, the entry
// kind (u32 at 8) and the alarm flags or the operation or system type (u32 at 12).
class CMDvrEventLog : public CMDvrLogBase {
public:
    static constexpr size_t kHeaderSize = 32;
    static constexpr size_t kEntrySize = 48;
    static constexpr uint32_t kKindSystem = 10000;
    static constexpr uint32_t kKindOperation = 10001;
    static constexpr uint32_t kKindAlarm = 10002;

    // Alarm, operation and system events of that date.
    int ReadByDate(const char* path, int year, int month, int day) override;
    // The alarm events of the whole log.
    int ReadAll(const char* path) override;

private:
    struct DateFilter {
        int year;
        int month;
        int day;
    };
    // Walks up to the header's count of entries; without a filter only alarms are reported.
    int Walk(const char* path, const DateFilter* filter);
    int ReportEntry(const uint8_t* entry, bool alarmsOnly);
};
