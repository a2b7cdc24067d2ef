// The recorders' event logs: the input read as "mdvr.log", as an alarm log and as an
// operation log, in full and by the date of its first entry.
#include "FuzzScratch.h"
#include "FuzzTarget.h"
#include "MDvrLogFactory.h"
#include "RecFileDriver.h"

namespace {

void OnEvent(void* user, const MDvrLogEvent* event, void* userAgain) {
    if (user != userAgain || !event)
        __builtin_trap();
    TouchBytes(event, sizeof *event, "log callback");
}

}  // namespace

KORVANE_FUZZ_TARGET(devlog) {
    int year = size > 32 ? 2000 + data[32] : 2024;
    int month = size > 33 ? data[33] : 1;
    int day = size > 34 ? data[34] : 1;
    for (const char* name : {"mdvr.log", "Alarm_20240502.bin", "Operate_20240502.bin"}) {
        std::string path = FuzzScratch::Instance().Write(name, data, size);
        std::unique_ptr<CMDvrLogBase> log = CreateMDvrLog(path.c_str());
        if (!log)
            __builtin_trap();
        int user = 0;
        log->SetCallback(&OnEvent, &user);
        log->ReadAll(path.c_str());
        log->ReadByDate(path.c_str(), year, month, day);
        FuzzScratch::Instance().Remove(name);
    }
    return 0;
}
