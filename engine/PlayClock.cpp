/*
 * Scales elapsed ticks to recording microseconds by the rate code's numerator over its
 * denominator; At adds the step forward, subtracts it backward down to the floor, or stands.
 */
#include "PlayClock.h"

#include "AVPlayRates.h"

uint64_t CPlayClock::ScaleElapsed(uint32_t elapsedMs, int rateCode) {
    const AVPlayRate rate = AVPLAY_RateOf(rateCode);
    const uint64_t us = static_cast<uint64_t>(elapsedMs) * 1000;
    return us * static_cast<uint64_t>(rate.numerator) / static_cast<uint64_t>(rate.denominator);
}

void CPlayClock::Anchor(uint64_t clock, uint32_t tick) {
    m_clock = clock;
    m_tick = tick;
}

uint64_t CPlayClock::At(uint32_t tick, int rateCode, int frameMode, uint64_t floor) const {
    // Unsigned subtraction keeps a wrapped tick count correct.
    const uint64_t step = ScaleElapsed(tick - m_tick, rateCode);
    switch (frameMode) {
        case 0:
        case 2:
            return m_clock + step;
        case 1:
            return m_clock > floor + step ? m_clock - step : floor;
        default:
            return m_clock;
    }
}
