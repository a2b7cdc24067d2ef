/*
 * Expands IMA ADPCM codes one nibble at a time. The channel's step index picks a step size, and
 * the code's three low bits add fractions of that step to the predictor, while its bit of value 8
 * makes the change negative. The code then moves the index for the next nibble, and both predictor
 * and index are clamped to their ranges.
 */
#include "ImaAdpcm.h"

namespace {

constexpr int kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kStepTable[kImaMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

}  // namespace

int16_t ImaExpandNibble(ImaAdpcmChannel* channel, uint8_t code) {
    code &= 0x0F;
    int step = kStepTable[channel->index];
    // Worked: index 0 gives step 7, and code 5 adds 7 >> 3 = 0, then 7, then 7 >> 2 = 1. The
    // predictor rises by 8 and the index moves by kIndexTable[5] = 4.
    int diff = step >> 3;
    if (code & 4)
        diff += step;
    if (code & 2)
        diff += step >> 1;
    if (code & 1)
        diff += step >> 2;
    int predictor = (code & 8) ? channel->predictor - diff : channel->predictor + diff;
    if (predictor > 32767)
        predictor = 32767;
    if (predictor < -32768)
        predictor = -32768;
    channel->predictor = predictor;
    int index = channel->index + kIndexTable[code];
    if (index < 0)
        index = 0;
    if (index > kImaMaxStepIndex)
        index = kImaMaxStepIndex;
    channel->index = index;
    return static_cast<int16_t>(predictor);
}
