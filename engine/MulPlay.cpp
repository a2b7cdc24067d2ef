/*
 * Runs a group of channel players on one shared clock. Open gives each path a CPlayer and takes
 * the earliest file start as the common start and the latest channel end as the end. Each control
 * call takes the control lock, then the clock lock, and brings the clock to the current tick. It
 * then changes rate, direction, pause or position and begins a new channel wait before telling the
 * channels. Every 10 ms turn, the synchronisation thread lets the clock run from its anchor once
 * every channel has answered the current wait, and it reports the end once.
 */
#include "MulPlay.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "AVFile.h"
#include "DebugTrace.h"
#include "LogWriter.h"
#include "SystemTime.h"

// Atomic and process-wide, so setting it and posting from channel threads need no lock.
std::atomic<AVPLAY_PostMessageFunc> CMulPlay::s_post{nullptr};

namespace {

// The extra wait of a paused synchronisation turn.
constexpr uint32_t kPausedWaitMs = 50;
// Period of a synchronisation turn; each turn computes the clock from its anchor, so a late turn
// loses no play time.
constexpr uint32_t kTurnMs = 10;

bool IsBackward(int frameMode) {
    return frameMode == 1;
}

}  // namespace

CMulPlay::CMulPlay() = default;

CMulPlay::~CMulPlay() {
    Close();
}

// Any bad argument, unterminated path or failing channel closes what was opened and returns 1 or
// that channel's code.
int CMulPlay::Open(const char* key, const char (*paths)[AV_PATH_SIZE],
                   const int32_t* channelNumbers, const uint32_t* windows, int count,
                   const PasswordEntry* passwords, int passwordCount, int flag) {
    CAutoLock control(&m_controlLock);
    Close();
    if (count <= 0 || count > kMaxChannels || !paths || !channelNumbers || !windows)
        return 1;
    CAutoLock clock(&m_clockLock);
    uint64_t start = 0;
    for (int i = 0; i < count; ++i) {
        // A path must end inside its slot.
        if (!std::memchr(paths[i], 0, AV_PATH_SIZE)) {
            Close();
            return 1;
        }
        auto channel = std::make_unique<CPlayer>();
        channel->SetOwner(this, i);
        const int code = channel->Open(key, i, paths[i], channelNumbers[i], windows[i], passwords,
                                       passwordCount, flag);
        if (code != 0) {
            channel->SetOwner(nullptr, i);
            channel.reset();
            Close();
            return code;
        }
        start = i == 0 ? channel->GetFileStart() : std::min(start, channel->GetFileStart());
        m_channels[i] = std::move(channel);
    }
    int64_t duration = 0;
    // The end is the latest channel end measured from the common start: channels at 1,000,000 µs
    // and 3,000,000 µs, each 60,000 ms long, give the second an offset of 2,000 ms, a duration of
    // 62,000 ms and m_end 63,000,000.
    for (int i = 0; i < count; ++i) {
        const int64_t offsetMs =
            static_cast<int64_t>((m_channels[i]->GetFileStart() - start) / 1000);
        duration = std::max(duration, offsetMs + m_channels[i]->GetPlayInfo().durationMs);
    }
    m_count = count;
    m_start = start;
    // Clamped to the int32 milliseconds it is reported in; m_end is derived from the clamped
    // value, so the two agree.
    m_durationMs = static_cast<int32_t>(std::clamp<int64_t>(duration, 0, INT32_MAX));
    m_end = start + static_cast<uint64_t>(m_durationMs) * 1000;
    // The clock stands at 0 until the first Play, which, with m_fromStart set, moves it to the
    // common start and rewinds every channel.
    m_clock.store(0);
    m_anchor.Anchor(0, GetTickCount32());
    m_clockRunning = false;
    m_fromStart = true;
    ResetInfoTime(start);
    return 0;
}

void CMulPlay::Close() {
    CAutoLock control(&m_controlLock);
    // Threads stop before the channels are destroyed; the count of 0 then makes Play, SetPlayTime
    // and PlayFirstFrame do nothing.
    Stop();
    for (auto& channel : m_channels) {
        if (!channel)
            continue;
        channel->SetOwner(nullptr, 0);
        channel->Close();
        channel.reset();
    }
    m_count = 0;
}

// For 5,000 the mark becomes 4,999; a time of 0 gives -1, the same as nothing delivered yet.
void CMulPlay::ResetInfoTime(uint64_t time) {
    CAutoLock lock(&m_callbackLock);
    // Blocks at `time` itself are still delivered.
    m_lastInfoTime = static_cast<int64_t>(std::min<uint64_t>(time, INT64_MAX)) - 1;
}

void CMulPlay::Play() {
    CAutoLock control(&m_controlLock);
    if (m_count == 0)
        return;
    StopSync();
    const bool rewind = m_fromStart;
    {
        CAutoLock clock(&m_clockLock);
        // Play always resumes unpaused, unheld and at rate code 0.
        m_paused.store(0);
        m_hold.store(0);
        m_endNotified = 0;
        m_rate.store(0);
        if (rewind) {
            m_clock.store(m_start);
            ResetInfoTime(m_start);
        }
        // The wait begins before the channels start, so the clock stands until every channel has
        // its picture there.
        WaitForChannelsLocked(GetTickCount32());
    }
    for (auto& channel : m_channels) {
        if (channel) {
            // Cleared so the log at the next stop covers only this play.
            channel->TakePlayCounts(nullptr, nullptr);
            channel->Start(rewind);
        }
    }
    m_fromStart = false;
    m_sync.SetName("play clock");
    m_sync.Start(&CMulPlay::SyncProc, this);
}

// Waits without limit for the synchronisation thread to end before freezing the clock, so no turn
// runs after it; counts are logged only if the thread was started.
void CMulPlay::StopSync() {
    if (m_sync.IsStarted())
        LogPlayCounts();
    m_sync.Stop(kInfinite);
    CAutoLock clock(&m_clockLock);
    // The clock stands where it was when play stopped.
    UpdateClockLocked(GetTickCount32());
    m_clockRunning = false;
}

void CMulPlay::Stop() {
    CAutoLock control(&m_controlLock);
    for (auto& channel : m_channels) {
        if (channel)
            channel->Stop();
    }
    StopSync();
}

void CMulPlay::LogPlayCounts() {
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!m_channels[i])
            continue;
        uint64_t shown = 0, skipped = 0;
        m_channels[i]->TakePlayCounts(&shown, &skipped);
        CLogWriter::GetInstance()->Write(2, "play: channel %d showed %llu pictures, skipped %llu",
                                         i, static_cast<unsigned long long>(shown),
                                         static_cast<unsigned long long>(skipped));
    }
}

// Each wait gets a new number, and a channel is ready only for the number it handed back, so an
// answer to an earlier wait never starts the clock; m_waitBegan is what the 5 s limit counts from.
void CMulPlay::WaitForChannelsLocked(uint32_t now) {
    // The caller brought the clock up to now; it stands there.
    m_anchor.Anchor(m_clock.load(), now);
    // 0 means the clock runs.
    m_lastWait = m_lastWait + 1 == 0 ? 1 : m_lastWait + 1;
    m_waitBegan = now;
    m_clockRunning = false;
    m_startWait.store(m_lastWait);
}

// Empty slots are ready. The first channel not ready decides: within kStartWaitMs it keeps the
// clock standing, and after that it is logged and the clock runs without asking the rest. Unsigned
// subtraction covers a wrapped tick: began 4,294,966,000 and now 3,000 give 4,296 ms.
bool CMulPlay::ChannelsReadyLocked(uint32_t now) {
    const uint32_t wait = m_startWait.load();
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!m_channels[i] || m_channels[i]->IsReadyFor(wait))
            continue;
        if (now - m_waitBegan < kStartWaitMs)
            return false;
        CLogWriter::GetInstance()->Write(
            2, "play: channel %d has no picture ready after %u ms; the clock starts without it", i,
            static_cast<unsigned>(now - m_waitBegan));
        return true;
    }
    return true;
}

// Only a running clock advances; a standing one is re-anchored at `now`, so the time it stood is
// never added later.
void CMulPlay::UpdateClockLocked(uint32_t now) {
    if (m_clockRunning)
        m_clock.store(m_anchor.At(now, m_rate.load(), m_frameMode.load(), m_start));
    m_anchor.Anchor(m_clock.load(), now);
}

void CMulPlay::Pause(int pause) {
    CAutoLock control(&m_controlLock);
    {
        CAutoLock clock(&m_clockLock);
        UpdateClockLocked(GetTickCount32());
        m_paused.store(pause);
        m_hold.store(0);
        m_clockRunning = false;
        // Going on: the pictures decoded ahead may have been let go (a single step).
        if (!pause)
            WaitForChannelsLocked(GetTickCount32());
    }
    for (auto& channel : m_channels) {
        if (channel)
            channel->Pause(pause);
    }
}

// Nothing happens at the current rate. A change of the rate code's sign repositions every channel
// at the clock, and any change begins a new wait; ApplyRate then plays sound at code 0 and stops
// it otherwise.
void CMulPlay::SetPlayRate(int rate) {
    CAutoLock control(&m_controlLock);
    CAutoLock clock(&m_clockLock);
    const int old = m_rate.load();
    if (rate == old)
        return;
    UpdateClockLocked(GetTickCount32());
    if ((old < 0) != (rate < 0)) {
        // Frames queued for the other speed are of no use, and the decoder must start again
        // at a key frame: every channel reads again from the clock.
        for (auto& channel : m_channels) {
            if (channel)
                channel->Reposition(m_clock.load());
        }
    }
    m_rate.store(rate);
    WaitForChannelsLocked(GetTickCount32());
    for (auto& channel : m_channels) {
        if (channel)
            channel->ApplyRate();
    }
}

// Out-of-range values are ignored; with 2 stored, KeyFramesOnly gives key frames only for codes 3
// to 6.
void CMulPlay::SetMinPlayRate(int rate) {
    if (rate >= -6 && rate <= 6)
        m_minRate.store(rate);
}

// Only a switch between mode 1, which runs backward in CPlayClock::At, and another mode
// repositions the channels; modes 0 and 2 both run forward, so what is queued stays.
void CMulPlay::SetFrameMode(int mode) {
    CAutoLock control(&m_controlLock);
    CAutoLock clock(&m_clockLock);
    const int old = m_frameMode.load();
    if (mode == old)
        return;
    UpdateClockLocked(GetTickCount32());
    if (IsBackward(old) != IsBackward(mode)) {
        // What is queued was read for the other direction.
        for (auto& channel : m_channels) {
            if (channel)
                channel->Reposition(m_clock.load());
        }
    }
    m_frameMode.store(mode);
    WaitForChannelsLocked(GetTickCount32());
}

void CMulPlay::SetPlayMode(int channel, int mode) {
    m_selected.store(channel);
    m_playMode.store(mode);
}

// Key frames only for any frame mode but 0, for channels other than the selected one in play mode
// 1, and for a rate code above the minimum and at most 6: with minimum 2, code 4 gives true, codes
// 2 and 7 false.
bool CMulPlay::KeyFramesOnly(int channel) const {
    if (m_frameMode.load() != 0)
        return true;
    if (m_playMode.load() == 1 && channel != m_selected.load())
        return true;
    const int rate = m_rate.load();
    return m_minRate.load() < rate && rate <= 6;
}

int32_t CMulPlay::GetPlayTime() const {
    const uint64_t clock = m_clock.load();
    if (clock <= m_start)
        return 0;
    // Never past the end, while the last pictures are still being shown.
    return static_cast<int32_t>(std::min<uint64_t>((clock - m_start) / 1000, m_durationMs));
}

// Negative times become the start; 2,500 ms targets m_start + 2,500,000 µs. End reporting is
// re-armed, blocks from the target on are delivered again, and the next Play goes on from here.
void CMulPlay::SetPlayTime(int32_t milliseconds) {
    CAutoLock control(&m_controlLock);
    if (m_count == 0)
        return;
    // A time before the start is the start.
    const uint64_t target =
        m_start + static_cast<uint64_t>(std::max<int32_t>(milliseconds, 0)) * 1000;
    CAutoLock clock(&m_clockLock);
    // The clock first: a channel thread that runs between two seeks must not catch up to the
    // old time.
    m_clock.store(target);
    m_clockRunning = false;
    m_endNotified = 0;
    ResetInfoTime(target);
    // The clock stands at the target until every channel is ready there, however long the
    // seeks take.
    WaitForChannelsLocked(GetTickCount32());
    for (auto& channel : m_channels) {
        if (channel)
            channel->SeekTo(target);
    }
    m_fromStart = false;
}

// The anchor is taken again once the channels have shown their first pictures, so its tick follows
// the time their decodes took; that time is only traced.
void CMulPlay::PlayFirstFrame() {
    CAutoLock control(&m_controlLock);
    if (m_count == 0)
        return;
    const uint32_t began = GetTickCount32();
    {
        CAutoLock clock(&m_clockLock);
        m_clock.store(m_start);
        m_anchor.Anchor(m_start, GetTickCount32());
        m_endNotified = 0;
        ResetInfoTime(m_start);
    }
    for (auto& channel : m_channels) {
        if (channel)
            channel->ShowFirstFrame(1);
    }
    {
        CAutoLock clock(&m_clockLock);
        m_anchor.Anchor(m_start, GetTickCount32());
    }
    m_fromStart = false;
    DebugTrace("CMulPlay::PlayFirstFrame time[%d] filenum[%d]",
               static_cast<int>(GetTickCount32() - began), m_count);
}

// Pausing and holding the clock makes the channel threads' turns do nothing while each channel
// steps; returns 0 when any channel stepped. Only when every channel has shown a picture does the
// clock move, to the earliest of their times: 10,040,000 and 10,000,000 µs put it at 10,000,000.
int CMulPlay::PlayOneFrame(int backward, int keyOnly) {
    CAutoLock control(&m_controlLock);
    CAutoLock clock(&m_clockLock);
    UpdateClockLocked(GetTickCount32());
    m_paused.store(1);
    m_hold.store(1);
    m_clockRunning = false;
    int result = 1;
    bool all = m_count > 0;
    uint64_t earliest = UINT64_MAX;
    for (auto& channel : m_channels) {
        if (!channel)
            continue;
        if (channel->StepOneFrame(backward, keyOnly) == 0)
            result = 0;
        uint64_t shown = 0;
        if (channel->GetLastShownTime(&shown))
            earliest = std::min(earliest, shown);
        else
            all = false;
    }
    // The clock follows the pictures, unless some channel shows none.
    if (all) {
        m_clock.store(earliest);
        m_anchor.Anchor(earliest, GetTickCount32());
    }
    m_fromStart = false;
    return result;
}

int CMulPlay::ReadInfoFrame() {
    CAutoLock control(&m_controlLock);
    for (auto& channel : m_channels) {
        if (channel)
            channel->ReadInfoFrames();
    }
    // The files were read to their ends: play starts again at the start.
    m_fromStart = true;
    return 0;
}

// Channel 0's information, with duration, first and last time replaced by the group's.
int CMulPlay::GetFileInfo(PlayInfo* info) {
    CAutoLock control(&m_controlLock);
    if (!info || !m_channels[0])
        return 1;
    *info = m_channels[0]->GetPlayInfo();
    info->durationMs = m_durationMs;
    info->firstFrameTime = m_start;
    info->lastFrameTime = m_end;
    return 0;
}

int CMulPlay::GetTerminalInfo(TerminalInfo* terminal) {
    CAutoLock control(&m_controlLock);
    if (!terminal || !m_channels[0] || !m_channels[0]->GetFile())
        return 1;
    return m_channels[0]->GetFile()->GetTerminalInfo(terminal);
}

int CMulPlay::GetIOName(AVIOName* ioName) {
    CAutoLock control(&m_controlLock);
    if (!ioName || !m_channels[0] || !m_channels[0]->GetFile())
        return 1;
    return m_channels[0]->GetFile()->GetIOName(ioName);
}

int CMulPlay::ReadFirstGpsInfo(int channel, int frameLimit, GpsInfo* gps) {
    CAutoLock control(&m_controlLock);
    const int result = WithChannel(
        channel, [&](CPlayer& player) { return player.ReadFirstGpsInfo(frameLimit, gps); });
    // Set only when the slot holds a channel, the one case in which its file was read.
    if (channel >= 0 && channel < kMaxChannels && m_channels[channel])
        m_fromStart = true;  // the reads moved that channel on
    return result;
}

int CMulPlay::GetVideoSize(int channel, int* width, int* height) {
    return WithChannel(channel, [&](CPlayer& player) {
        int w = 0, h = 0;
        player.GetVideoSize(&w, &h);
        if (w <= 0 || h <= 0)
            return 1;
        if (width)
            *width = w;
        if (height)
            *height = h;
        return 0;
    });
}

// The message is stored before the window, and PostInitDraw loads the window first, so a nonzero
// window it sees comes with a message at least as recent.
void CMulPlay::SetMsgInitDraw(uintptr_t window, uint32_t message) {
    m_msgMessage.store(message);
    m_msgWindow.store(window);
}

// Under the clock lock, which CheckEndLocked holds while calling it, so a change waits for a call
// in progress.
void CMulPlay::SetEndCallBack(void* user, AVPLAY_EndCallBack callback) {
    CAutoLock clock(&m_clockLock);
    m_endCallBack = callback;
    m_endUser = user;
}

void CMulPlay::SetBFrameCallBack(void* user, AVPLAY_BFrameCallBack callback) {
    CAutoLock lock(&m_callbackLock);
    m_infoCallBack = callback;
    m_infoUser = user;
}

void CMulPlay::SetDecCallBack(void* user, AVPLAY_DecCallBack callback) {
    ForEachChannel([&](CPlayer& channel) { channel.SetDecCallBack(user, callback); });
}

void CMulPlay::PlaySound(int channel) {
    CAutoLock control(&m_controlLock);
    for (int i = 0; i < kMaxChannels; ++i) {
        if (!m_channels[i])
            continue;
        if (i == channel)
            m_channels[i]->SoundOn();
        else
            m_channels[i]->SoundOff();
    }
}

void CMulPlay::StopSound() {
    ForEachChannel([](CPlayer& channel) { channel.SoundOff(); });
}

void CMulPlay::SetVolume(int volume) {
    ForEachChannel([&](CPlayer& channel) { channel.SetVolume(volume); });
}

// A block not later than the last one handed on is dropped: after channel 0 delivered one at
// 7,000,000 µs, the same time from channel 1 is dropped. The mark advances even with no callback,
// so blocks passed then are never delivered later.
void CMulPlay::DeliverInfo(int channel, const uint8_t* data, uint32_t length, uint64_t time) {
    CAutoLock lock(&m_callbackLock);
    if (m_lastInfoTime >= 0 && time <= static_cast<uint64_t>(m_lastInfoTime))
        return;  // delivered already (by this or another channel)
    if (m_infoCallBack)
        m_infoCallBack(channel, reinterpret_cast<const FrameInfoBlock*>(data),
                       static_cast<int32_t>(length), static_cast<uint32_t>(time),
                       static_cast<uint32_t>(time >> 32), m_infoUser);
    m_lastInfoTime = static_cast<int64_t>(std::min<uint64_t>(time, INT64_MAX));
}

void CMulPlay::PostInitDraw(int channel) {
    const uintptr_t window = m_msgWindow.load();
    const AVPLAY_PostMessageFunc post = s_post.load();
    if (window && post)
        post(window, m_msgMessage.load(), static_cast<uintptr_t>(channel), 0);
}

// Synchronisation thread ------------------------------------------------------------------

uint32_t CMulPlay::SyncProc(void* user) {
    return static_cast<CMulPlay*>(user)->SyncMain();
}

// While the clock is 30 s or more before the end, no channel is asked, since IsDone may take a
// channel's lock; end 63,000,000 and clock 40,000,000 arm the test. Any unfinished channel re-arms
// it, and true once reported stops the clock.
bool CMulPlay::CheckEndLocked() {
    if (m_clock.load() + kEndArmUs <= m_end) {
        m_endNotified = 0;
        return false;
    }
    for (auto& channel : m_channels) {
        if (channel && !channel->IsDone()) {
            m_endNotified = 0;
            return false;
        }
    }
    if (m_endCallBack && !m_endNotified) {
        // Play stands at its end: the clock reads the duration, not the time the last
        // channel took to finish.
        if (!IsBackward(m_frameMode.load()))
            m_clock.store(m_end);
        m_endCallBack(0, m_endUser);
        m_endNotified = 1;
    }
    return m_endNotified != 0;
}

// Each turn waits kTurnMs on the stop event, then under the clock lock either advances the clock
// from its anchor or re-anchors it where it stands; the end test runs only while advancing, and
// the readiness test only while a wait is open.
uint32_t CMulPlay::SyncMain() {
    // Play, Pause and every other change anchored the clock where it stood when they were
    // asked; the clock runs from there.
    while (!m_sync.m_hStopEvent.Wait(kTurnMs)) {
        bool paused = false;
        {
            CAutoLock clock(&m_clockLock);
            const uint32_t now = GetTickCount32();
            paused = m_paused.load() != 0;
            const bool advancing = !paused && !m_hold.load();
            if (advancing && !CheckEndLocked() &&
                (m_startWait.load() == 0 || ChannelsReadyLocked(now))) {
                // The exchange ends the wait for the channels, which read 0 as running, and tells
                // only this turn that it ended it.
                if (m_startWait.exchange(0) != 0) {
                    // Every channel is ready: the clock runs from where it stood, from now.
                    m_anchor.Anchor(m_clock.load(), now);
                }
                m_clock.store(m_anchor.At(now, m_rate.load(), m_frameMode.load(), m_start));
                m_clockRunning = true;
            } else {
                // Paused, held, at the end or waiting for a channel: the clock stands.
                m_anchor.Anchor(m_clock.load(), now);
                m_clockRunning = false;
            }
        }
        if (paused)
            m_sync.m_hStopEvent.Wait(kPausedWaitMs);
    }
    return 0;
}
