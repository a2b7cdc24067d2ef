#pragma once

#include <memory>

#include "MDvrLogBase.h"

// The reader for a log file by its name: "mdvr.log" (any letter case) gives the event log
// reader, a name containing "Alarm_" or "Operate_" and ".bin" the binary log reader; any
// other name gives none. Folders in front of the name are ignored.
std::unique_ptr<CMDvrLogBase> CreateMDvrLog(const char* name);
