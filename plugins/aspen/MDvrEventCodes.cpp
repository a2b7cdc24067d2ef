/*
 * Maps raw log values to numeric event codes, with 0 for any value that has none. Each alarm flag
 * bit gives one code, and each entry type of the text and binary logs gives at most one. The
 * functions share no state.
 */
#include "MDvrEventCodes.h"

int MDvrAlarmFlagCodes(uint32_t flags, int32_t codes[kMDvrMaxAlarmFlagCodes]) {
    static constexpr struct {
        int bit;
        int32_t code;
    } kBits[kMDvrMaxAlarmFlagCodes] = {{0, 1017},  {1, 1018},  {3, 1019},  {8, 1001}, {9, 1002},
                                       {10, 1003}, {11, 1004}, {12, 1005}, {13, 1006}};
    int count = 0;
    // The table is in ascending bit order, so codes come out in that order. For flags 0x109 (bits
    // 0, 3 and 8) it writes 1017, 1019 and 1001 and returns 3.
    for (const auto& b : kBits) {
        if (flags & (1u << b.bit))
            codes[count++] = b.code;
    }
    return count;
}

int32_t MDvrOperationCode(uint32_t type) {
    if (type == 1 || (type >= 4 && type <= 24))
        return 2000 + static_cast<int32_t>(type);
    if (type == 0x20002)
        return 2002;
    if (type == 0x20003)
        return 2003;
    return 0;
}

int32_t MDvrSystemCode(uint32_t type) {
    if (type >= 1 && type <= 3)
        return 3000 + static_cast<int32_t>(type);
    return 0;
}

int32_t MDvrAlarmFileCode(uint32_t type, uint32_t a, uint32_t b, uint32_t c) {
    if (type == 0x10001)
        return 1001;
    if (type >= 0x10002 && type <= 0x10008)
        return 1002 + static_cast<int32_t>(type - 0x10002);
    if (type == 0x1000B)
        return 1101;
    if (type == 1102)
        return 1102;
    if (type == 0x1000C) {
        // A speed alarm gives no code when both a and b reach c. Otherwise a below c gives 1019;
        // else b is below c and gives 1020.
        if (a >= c && b >= c)
            return 0;
        return a < c ? 1019 : 1020;
    }
    if (type >= 0x1000F && type <= 0x10013)
        return 1103 + static_cast<int32_t>(type - 0x1000F);
    return 0;
}

int32_t MDvrOperateFileCode(uint32_t type) {
    if (type >= 0x20001 && type <= 0x2001E)
        return 2101 + static_cast<int32_t>(type - 0x20001);
    return 0;
}
