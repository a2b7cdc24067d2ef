#include "PlayClock.h"

uint64_t CPlayClock::ScaleElapsed(uint32_t elapsedMs, int rateCode) {
    const uint64_t us = static_cast<uint64_t>(elapsedMs) * 1000;
    if (rateCode >= 11 && rateCode <= 19)
        return us * static_cast<uint64_t>(rateCode) / 10;
    if (rateCode > 0)
        return us * (static_cast<uint64_t>(rateCode) + 1);
    if (rateCode < 0)
        return us / (1 - static_cast<int64_t>(rateCode));
    return us;
}

void CPlayClock::Anchor(uint64_t clock, uint32_t tick) {
    m_clock = clock;
    m_tick = tick;
}

uint64_t CPlayClock::At(uint32_t tick, int rateCode, int frameMode, uint64_t floor) const {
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
