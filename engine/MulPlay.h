#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "AVFileRecords.h"
#include "AVPlay.h"
#include "AutoLock.h"
#include "MutexLock.h"
#include "PlayClock.h"
#include "Player.h"
#include "ThreadBase.h"

// The player behind one engine handle: up to ten channel files of one recording moment, each
// in a CPlayer, kept in step by one common clock in microseconds on the recordings' own time
// scale. A synchronisation thread runs the clock from the tick count at the rate and in the
// direction asked, and reports the end of play once; the channel threads present their
// frames when the clock reaches them.
//
// Where play goes on from: after opening, and after ReadInfoFrame or ReadFirstGpsInfo (which
// read ahead in the files), Play starts at the recording's start; after the first frame, a
// seek, a single step or Stop it goes on from that position without reading anything again.
//
// The clock waits before it runs (after Play, a seek, a resume, a change of rate or
// direction) until every channel has the picture at the clock decoded and ready, so the time
// a first decode takes does not turn the pictures after it into late ones. A channel whose
// recording starts later, or that is at its end, is ready at once.
//
// Locks, always taken in this order: the control lock (every call from outside; never taken
// by the player's own threads), the clock lock (clock, rate, direction, pause and the end
// test; the synchronisation thread holds it briefly each turn and never sleeps holding it),
// each channel's lock, the frame rings' locks. The callback lock guards the information
// callback and the last information time; it is taken under a channel lock and takes none.
class CMulPlay {
public:
    static constexpr int kMaxChannels = AVPLAY_MAX_CHANNELS;
    // The end test runs only this close to the end.
    static constexpr uint64_t kEndArmUs = 30000000;
    // The clock starts anyway after waiting this long for a channel (one without pictures).
    static constexpr uint32_t kStartWaitMs = 5000;

    CMulPlay();
    virtual ~CMulPlay();
    CMulPlay(const CMulPlay&) = delete;
    CMulPlay& operator=(const CMulPlay&) = delete;

    // 0, or the first failing channel's code (1 for a count outside 1 to kMaxChannels).
    int Open(const char* key, const char (*paths)[AV_PATH_SIZE], const int32_t* channelNumbers,
             const uint32_t* windows, int count, const PasswordEntry* passwords, int passwordCount,
             int flag);
    void Close();

    void Play();
    void Stop();
    void Pause(int pause);
    int IsPaused() const { return m_paused.load(); }
    void SetPlayRate(int rate);
    // Kept when -6 to 6.
    void SetMinPlayRate(int rate);
    void SetFrameMode(int mode);
    void SetPlayMode(int channel, int mode);
    // Milliseconds from the start, 0 while the clock stands before it.
    int32_t GetPlayTime() const;
    void SetPlayTime(int32_t milliseconds);
    void PlayFirstFrame();
    // 0 when some channel showed a frame, 1 when none could.
    int PlayOneFrame(int backward, int keyOnly);
    int ReadInfoFrame();
    // 1 when nothing is open.
    int GetFileInfo(PlayInfo* info);
    int GetTerminalInfo(TerminalInfo* terminal);
    int GetIOName(AVIOName* ioName);
    // 1 for an empty slot or nothing found.
    int ReadFirstGpsInfo(int channel, int frameLimit, GpsInfo* gps);
    // 1 (nothing written) for an empty slot or a size not known yet.
    int GetVideoSize(int channel, int* width, int* height);

    void SetMsgInitDraw(uintptr_t window, uint32_t message);
    void SetEndCallBack(void* user, AVPLAY_EndCallBack callback);
    void SetBFrameCallBack(void* user, AVPLAY_BFrameCallBack callback);
    void SetDecCallBack(void* user, AVPLAY_DecCallBack callback);

    // Sound on for `channel`, off for every other.
    void PlaySound(int channel);
    void StopSound();
    void SetVolume(int volume);

    // Calls `f` with the channel under the control lock; 1 for an index outside 0 to 9 or an
    // empty slot, else what `f` returns.
    template <class F>
    int WithChannel(int channel, F&& f) {
        CAutoLock lock(&m_controlLock);
        if (channel < 0 || channel >= kMaxChannels || !m_channels[channel])
            return 1;
        return f(*m_channels[channel]);
    }
    template <class F>
    void ForEachChannel(F&& f) {
        CAutoLock lock(&m_controlLock);
        for (auto& channel : m_channels) {
            if (channel)
                f(*channel);
        }
    }
    int ChannelCount() const { return m_count; }
    uint64_t GetStart() const { return m_start; }
    uint64_t GetEnd() const { return m_end; }

    // What the channels ask, from any thread and without a lock.
    uint64_t Clock() const { return m_clock.load(); }
    // While the clock waits for the channels: the number of the wait, which a channel hands
    // back through SetReady once its picture at the clock is ready; 0 while the clock runs.
    uint32_t StartWait() const { return m_startWait.load(); }
    int IsHold() const { return m_hold.load(); }
    int FrameMode() const { return m_frameMode.load(); }
    int RateCode() const { return m_rate.load(); }
    bool KeyFramesOnly(int channel) const;
    bool IsSelected(int channel) const { return channel == m_selected.load(); }
    // Hands an information block to the callback when it is later than the last one.
    void DeliverInfo(int channel, const uint8_t* data, uint32_t length, uint64_t time);
    // Posts the size message of a channel through the process-wide post function.
    void PostInitDraw(int channel);

    // The function every player posts its size messages with.
    static void SetPostMessage(AVPLAY_PostMessageFunc post) { s_post.store(post); }

private:
    static uint32_t SyncProc(void* user);
    uint32_t SyncMain();
    // Under the clock lock: the clock brought to `now`, then anchored there.
    void UpdateClockLocked(uint32_t now);
    // Under the clock lock: nonzero once the end has been reported.
    bool CheckEndLocked();
    void ResetInfoTime(uint64_t time);
    void StopSync();
    // Under the clock lock: the clock stands until every channel is ready at it.
    void WaitForChannelsLocked(uint32_t now);
    // Under the clock lock: true once the clock may run (every channel ready, or the wait
    // took too long).
    bool ChannelsReadyLocked(uint32_t now);
    // Logs and clears what each channel showed and skipped since play started.
    void LogPlayCounts();

    CMutexLock m_controlLock;
    std::array<std::unique_ptr<CPlayer>, kMaxChannels> m_channels;
    int m_count = 0;
    uint64_t m_start = 0;
    uint64_t m_end = 0;
    int32_t m_durationMs = 0;
    bool m_fromStart = true;

    CMutexLock m_clockLock;
    CPlayClock m_anchor;
    bool m_clockRunning = false;  // the clock advanced at the last turn
    std::atomic<uint64_t> m_clock{0};
    std::atomic<uint32_t> m_startWait{0};
    uint32_t m_lastWait = 0;   // the number of the last wait begun
    uint32_t m_waitBegan = 0;  // its tick
    std::atomic<int> m_paused{0};
    std::atomic<int> m_hold{0};
    std::atomic<int> m_rate{0};
    std::atomic<int> m_frameMode{0};
    std::atomic<int> m_minRate{0};
    std::atomic<int> m_playMode{0};
    std::atomic<int> m_selected{0};
    int m_endNotified = 0;
    AVPLAY_EndCallBack m_endCallBack = nullptr;
    void* m_endUser = nullptr;

    CMutexLock m_callbackLock;
    // Blocks up to this time have been delivered; -1 before the first.
    int64_t m_lastInfoTime = -1;
    AVPLAY_BFrameCallBack m_infoCallBack = nullptr;
    void* m_infoUser = nullptr;

    std::atomic<uintptr_t> m_msgWindow{0};
    std::atomic<uint32_t> m_msgMessage{0};

    CThreadBase m_sync;

    static std::atomic<AVPLAY_PostMessageFunc> s_post;
};
