#pragma once

#include <cstddef>
#include <cstdint>

#include "MDvrLogBase.h"

// The recorder's "Alarm_*.bin" and "Operate_*.bin" logs: a 768-byte header, then entries to
// the end of the file. Alarm entries are 100 bytes: the type (u32 at 4), then year, month,
// day, hour, minute, second in bytes 8 to 13, the year byte taken as it stands. Operation
// entries are 32 bytes: year - 2000, month, day, hour, minute, second in bytes 4 to 9, the
// type (u32 at 12).
class CMDvrBinLog : public CMDvrLogBase {
public:
    static constexpr size_t kHeaderSize = 768;
    static constexpr size_t kAlarmEntrySize = 100;
    static constexpr size_t kOperateEntrySize = 32;
    // The blocks the date-filtered read walks.
    static constexpr size_t kDateBlockSize = 36;

    // Walks the file in 36-byte blocks and reports nothing: these logs are read in full only.
    int ReadByDate(const char* path, int year, int month, int day) override;
    // Alarm entries for a file named "Alarm_*", operation entries for "Operate_*".
    int ReadAll(const char* path) override;

private:
    int ReportAlarm(const uint8_t* entry);
    int ReportOperation(const uint8_t* entry);
};
