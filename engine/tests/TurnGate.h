#pragma once

// Holds every channel thread before its next turn, between the decoding of its next pictures
// and their presentation, while the gate is closed, and counts the turns each channel begins
// (through the channel's turn hook; one gate at a time).

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Player.h"

class TurnGate {
public:
    static constexpr int kChannels = 10;

    TurnGate() {
        s_gate = this;
        CPlayer::SetTurnHookForTesting(&TurnGate::OnTurn);
    }
    ~TurnGate() {
        Open();
        CPlayer::SetTurnHookForTesting(nullptr);
        s_gate = nullptr;
    }
    TurnGate(const TurnGate&) = delete;
    TurnGate& operator=(const TurnGate&) = delete;

    void Close() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = true;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed = false;
        m_changed.notify_all();
    }
    // True once `threads` channel threads wait at the closed gate.
    bool WaitHeld(int threads = 1) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kLimit, [&] { return m_waiting >= threads; });
    }
    // True once `turns` more turns have begun, of any channels.
    bool WaitTurns(int turns) {
        std::unique_lock<std::mutex> lock(m_lock);
        const int until = m_turns + turns;
        return m_changed.wait_for(lock, kLimit, [&] { return m_turns >= until; });
    }
    // True once each of channels 0 to `channels` - 1 has begun `turns` more turns: the turns
    // before the last of them have ended.
    bool WaitEveryChannel(int channels, int turns) {
        std::unique_lock<std::mutex> lock(m_lock);
        std::array<int, kChannels> until{};
        for (int c = 0; c < channels && c < kChannels; ++c)
            until[size_t(c)] = m_begun[size_t(c)] + turns;
        return m_changed.wait_for(lock, kLimit, [&] {
            for (int c = 0; c < channels && c < kChannels; ++c) {
                if (m_begun[size_t(c)] < until[size_t(c)])
                    return false;
            }
            return true;
        });
    }

private:
    static constexpr std::chrono::seconds kLimit{60};

    static void OnTurn(int channel) {
        TurnGate* gate = s_gate;
        if (!gate)
            return;
        std::unique_lock<std::mutex> lock(gate->m_lock);
        ++gate->m_turns;
        if (channel >= 0 && channel < kChannels)
            ++gate->m_begun[size_t(channel)];
        ++gate->m_waiting;
        gate->m_changed.notify_all();
        gate->m_changed.wait(lock, [&] { return !gate->m_closed; });
        --gate->m_waiting;
    }

    static inline TurnGate* s_gate = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_waiting = 0;
    int m_turns = 0;
    std::array<int, kChannels> m_begun{};
};
