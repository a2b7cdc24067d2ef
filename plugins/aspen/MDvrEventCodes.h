#pragma once

#include <cstdint>

// The event codes of the recorders' log entries. A result of 0 means the value yields no
// event.

// "mdvr.log" alarm flags: one code per set bit, in bit order (bits 0, 1, 3 and 8 to 13).
// Returns the count written to `codes`.
constexpr int kMDvrMaxAlarmFlagCodes = 9;
int MDvrAlarmFlagCodes(uint32_t flags, int32_t codes[kMDvrMaxAlarmFlagCodes]);
// "mdvr.log" operation and system entry types.
int32_t MDvrOperationCode(uint32_t type);
int32_t MDvrSystemCode(uint32_t type);

// "Alarm_*.bin" entry type; `a`, `b` and `c` are the entry's words at 68, 72 and 76, which
// decide the code of the speed alarm type.
int32_t MDvrAlarmFileCode(uint32_t type, uint32_t a, uint32_t b, uint32_t c);
// "Operate_*.bin" entry type.
int32_t MDvrOperateFileCode(uint32_t type);
