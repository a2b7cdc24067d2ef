// Seeds of the event-log target: each log kind with entries of every kind.
#include "DevLogWriter.h"
#include "FuzzTarget.h"

using namespace devlogrec;

// All entries share one timestamp. The event log mixes alarm, operation and system kinds; the
// alarm and operation logs each hold two entries of their own.
KORVANE_FUZZ_SEEDS(devlog) {
    const SYSTEMTIME t{2024, 5, 2, 2, 14, 8, 30, 0};
    DevLogFile events = DevLogWriter::EventLog({{t, DevLogWriter::kKindAlarm, 0x3F0B},
                                                {t, DevLogWriter::kKindOperation, 0x20002},
                                                {t, DevLogWriter::kKindSystem, 2}});
    // The second alarm entry carries three extra values, so the reader meets the longer entry
    // form.
    DevLogFile alarms = DevLogWriter::AlarmLog({{t, 0x10001}, {t, 0x1000C, 70, 90, 80}});
    DevLogFile operations = DevLogWriter::OperateLog({{t, 0x20001}, {t, 0x2001E}});
    return {
        {"mdvr-log", events.bytes}, {"alarm-bin", alarms.bytes}, {"operate-bin", operations.bytes}};
}
