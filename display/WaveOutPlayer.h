#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "AVShow.h"

// Plays PCM on the default audio device with two buffers that alternate: whenever the device
// has played one, it is refilled through the owner's write callback and queued again.
// Pause keeps the buffers flowing, filled with silence; the volume is a software gain.
class CWaveOutPlayer {
public:
    enum State { kPlaying = 0, kStopping = 1, kClosed = 2 };
    enum PlayResult { kStartFailed = -1, kNotStarted = 0, kStarted = 1 };
    // The longest a stop waits for a refill in progress and for the device to close.
    static constexpr int kStopWaitMs = 2000;

    CWaveOutPlayer();
    ~CWaveOutPlayer();
    CWaveOutPlayer(const CWaveOutPlayer&) = delete;
    CWaveOutPlayer& operator=(const CWaveOutPlayer&) = delete;

    // Takes effect at the next Play. False for a format that cannot be played or a size
    // outside 1 .. 16 MiB (nothing is changed then).
    bool SetFormat(const void* format, int bufferSize);
    void SetWriteCallback(void* user, WVWriteWaveCB callback);
    PlayResult Play();
    void Stop();
    void Pause(int flag);
    void SetVolume(int volume);

    int GetState() const;
    int GetBufferSize() const { return m_bufferSize; }
    // The gain applied to the samples: volume * 65535 / 100.
    int GetVolumeLevel() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;  // what the device's thread uses; outlives a stuck stop
    uint32_t m_device = 0;
    AVShowWaveFormat m_format{};
    int m_bufferSize = 1280;
};
