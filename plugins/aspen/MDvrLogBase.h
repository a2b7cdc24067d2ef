#pragma once

#include <cstddef>
#include <cstdint>

#include "SystemTime.h"

// Event classes of the recorders' logs.
constexpr int32_t MDVRLOG_CLASS_OPERATION = 1;
constexpr int32_t MDVRLOG_CLASS_ALARM = 2;
constexpr int32_t MDVRLOG_CLASS_SYSTEM = 3;

// One log entry as handed to the callback.
#pragma pack(push, 1)
struct MDvrLogEvent {
    SYSTEMTIME time;
    int32_t eventClass;  // MDVRLOG_CLASS_*
    int32_t eventCode;
    uint8_t reserved[8];  // always zero
};
#pragma pack(pop)
static_assert(sizeof(MDvrLogEvent) == 32, "log event is 32 bytes");
static_assert(offsetof(MDvrLogEvent, eventClass) == 16);
static_assert(offsetof(MDvrLogEvent, eventCode) == 20);

// Called with the user value, the event, and the user value again.
using MDvrLogCallback = void (*)(void* user, const MDvrLogEvent* event, void* userAgain);

// A reader of one of the recorders' own event logs. It walks a log file and hands each entry
// it knows to the callback as a dated event with a class and an event code. Files are only
// ever opened read-only; every entry is read with a bounded read, and a short one ends the
// walk.
class CMDvrLogBase {
public:
    CMDvrLogBase() = default;
    virtual ~CMDvrLogBase();
    CMDvrLogBase(const CMDvrLogBase&) = delete;
    CMDvrLogBase& operator=(const CMDvrLogBase&) = delete;

    // The entries of one day (year in full, e.g. 2024). Returns the number of events
    // reported, -1 when the file cannot be opened or its header cannot be read in full.
    virtual int ReadByDate(const char* path, int year, int month, int day) = 0;
    // Every entry of the kinds this log reports in full; the base reports nothing.
    virtual int ReadAll(const char* path);

    void SetCallback(MDvrLogCallback callback, void* user);

protected:
    void Report(const SYSTEMTIME& time, int32_t eventClass, int32_t eventCode);

private:
    MDvrLogCallback m_callback = nullptr;
    void* m_user = nullptr;
};
