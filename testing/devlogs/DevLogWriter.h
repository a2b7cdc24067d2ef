#pragma once

// Writes the recorders' own event logs: "mdvr.log" and the "Alarm_*.bin" / "Operate_*.bin"
// files. The layouts are written here independently of the readers:
//
//   mdvr.log       32-byte header (u32 entry count at 4), then 48-byte entries:
//                  year - 2000, month, day, hour, minute, second, 2 spare bytes,
//                  u32 kind (10000 system, 10001 operation, 10002 alarm), u32 value
//                  (alarm flags or type), 32 spare bytes
//   Alarm_*.bin    768-byte header, then 100-byte entries: u32 sequence, u32 type,
//                  year - 2000, month, day, hour, minute, second at 8, three u32 speed
//                  words at 68, 72 and 76
//   Operate_*.bin  768-byte header, then 32-byte entries: u32 sequence, year - 2000, month,
//                  day, hour, minute, second at 4, u32 type at 12
//
// Every structure start and every count field is listed in the file's map, for tables of
// damaged files.

#include <cstdint>
#include <string>
#include <vector>

#include "SystemTime.h"

namespace devlogrec {

struct EventLogEntry {
    SYSTEMTIME time{};
    uint32_t kind = 10002;
    uint32_t value = 0;
};

struct AlarmLogEntry {
    SYSTEMTIME time{};
    uint32_t type = 0x10001;
    uint32_t a = 0;  // the words at 68, 72 and 76
    uint32_t b = 0;
    uint32_t c = 0;
};

struct OperateLogEntry {
    SYSTEMTIME time{};
    uint32_t type = 0x20001;
};

struct DevLogSite {
    std::string name;  // "entry[3]", "header.count"
    uint64_t offset = 0;
};

struct DevLogFile {
    std::vector<uint8_t> bytes;
    std::vector<DevLogSite> structures;  // the header and each entry
    std::vector<DevLogSite> fields;      // 32-bit count fields
};

class DevLogWriter {
public:
    static constexpr uint32_t kKindSystem = 10000;
    static constexpr uint32_t kKindOperation = 10001;
    static constexpr uint32_t kKindAlarm = 10002;

    // `declaredCount` < 0: the header counts the entries written.
    static DevLogFile EventLog(const std::vector<EventLogEntry>& entries,
                               int64_t declaredCount = -1);
    static DevLogFile AlarmLog(const std::vector<AlarmLogEntry>& entries);
    static DevLogFile OperateLog(const std::vector<OperateLogEntry>& entries);

    // Writes the file (replacing it); false when it cannot be written.
    static bool Write(const std::string& path, const DevLogFile& file);
};

}  // namespace devlogrec
