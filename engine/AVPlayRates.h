/*
 * The speeds of the rate codes of AVPLAY_SetPlayRate, as fractions of normal speed. The
 * engine's clock runs by them, and every speed the main program shows is made from them,
 * so what an operator reads is what the engine plays.
 *
 *   code 0          normal speed                  1 / 1
 *   code 11 to 19   code / 10 times (1.1 to 1.9)  code / 10
 *   other code > 0  code + 1 times                (code + 1) / 1
 *   code < 0        one (1 - code)-th             1 / (1 - code)
 */
#ifndef KORVANE_AVPLAYRATES_H
#define KORVANE_AVPLAYRATES_H

#include <stdint.h>

#ifdef __cplusplus

/* The rate steps the player's faster and slower buttons walk through. */
constexpr int32_t AVPLAY_MIN_RATE_STEP = -6;
constexpr int32_t AVPLAY_MAX_RATE_STEP = 6;

struct AVPlayRate {
    int64_t numerator;
    int64_t denominator; /* never 0 */
};

constexpr AVPlayRate AVPLAY_RateOf(int32_t code) {
    if (code >= 11 && code <= 19)
        return {code, 10};
    if (code > 0)
        return {static_cast<int64_t>(code) + 1, 1};
    if (code < 0)
        return {1, 1 - static_cast<int64_t>(code)};
    return {1, 1};
}

static_assert(AVPLAY_RateOf(0).numerator == 1 && AVPLAY_RateOf(0).denominator == 1);
static_assert(AVPLAY_RateOf(6).numerator == 7 && AVPLAY_RateOf(6).denominator == 1);
static_assert(AVPLAY_RateOf(-6).numerator == 1 && AVPLAY_RateOf(-6).denominator == 7);
static_assert(AVPLAY_RateOf(15).numerator == 15 && AVPLAY_RateOf(15).denominator == 10);
static_assert(AVPLAY_RateOf(INT32_MIN).denominator == 2147483649LL);

#endif /* __cplusplus */

#endif /* KORVANE_AVPLAYRATES_H */
