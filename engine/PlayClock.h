#pragma once

#include <cstdint>

// The common clock of a player, in microseconds on the recordings' own time scale. It runs
// from an anchor (a clock value and the tick count it was taken at) at the speed of the
// rate code, so reading it often or seldom gives the same time: every rate plays at its
// true speed. Whoever changes the rate, the direction or pauses re-anchors it first.
class CPlayClock {
public:
    // Milliseconds of tick time as microseconds of recording time at a rate code, at the
    // code's speed in AVPlayRates.h.
    static uint64_t ScaleElapsed(uint32_t elapsedMs, int rateCode);

    // The clock stands at `clock` at tick `tick`.
    void Anchor(uint64_t clock, uint32_t tick);
    // The clock at `tick`: forward in frame modes 0 and 2, backward in mode 1 (never below
    // `floor`), standing in any other mode. Ticks wrap like the system tick count.
    uint64_t At(uint32_t tick, int rateCode, int frameMode, uint64_t floor) const;

    uint64_t AnchorClock() const { return m_clock; }

private:
    uint64_t m_clock = 0;
    uint32_t m_tick = 0;
};
