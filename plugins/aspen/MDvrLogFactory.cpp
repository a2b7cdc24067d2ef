/*
 * Chooses a log reader from the file name alone, ignoring its folders.
 */
#include "MDvrLogFactory.h"

#include <string>

#include "MDvrBinLog.h"
#include "MDvrEventLog.h"
#include "PathUtil.h"
#include "TextUtil.h"

std::unique_ptr<CMDvrLogBase> CreateMDvrLog(const char* name) {
    if (!name)
        return nullptr;
    std::string file = PathFileName(name);
    if (EqualsNoCase(file, "mdvr.log"))
        return std::make_unique<CMDvrEventLog>();
    // These are case-sensitive substring tests anywhere in the name, so "Alarm_01.bin.bak" also
    // matches. "mdvr.log" is tested first.
    bool binLog =
        file.find("Alarm_") != std::string::npos || file.find("Operate_") != std::string::npos;
    if (binLog && file.find(".bin") != std::string::npos)
        return std::make_unique<CMDvrBinLog>();
    return nullptr;
}
