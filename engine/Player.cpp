#include "Player.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "ADECFactory.h"
#include "AVFile.h"
#include "AVFileMgr.h"
#include "AudioFormatWatch.h"
#include "AutoLock.h"
#include "ByteReader.h"
#include "DebugTrace.h"
#include "MulPlay.h"
#include "SystemTime.h"
#include "VDECH264.h"
#include "VoiceFrames.h"

std::atomic<int> CPlayer::s_waterMarkDisplay{0};
std::atomic<CPlayer::TurnHook> CPlayer::s_turnHook{nullptr};

namespace {

// Audio frames kept when the audio ring overflows.
constexpr int kAudioKeptOnOverflow = 50;
// Working-buffer steps and the video ring that goes with each.
constexpr uint32_t kBufferStep1 = 819200;
constexpr int kRingStep1 = 5120000;
constexpr uint32_t kBufferStep2 = 2097152;
constexpr int kRingStep2 = 12800000;
constexpr int kRingStep3 = 25600000;
// Bounds of one turn: frames read and rounds of catching up, so a stop request is seen
// soon whatever the file holds.
constexpr int kMaxReadsPerTurn = 64;
constexpr int kMaxRoundsPerTurn = 16;
// Frames queued at most while a channel catches up.
constexpr int kMaxQueued = 200;
// Key-frame steps back tried before giving up on finding an earlier one.
constexpr int kMaxBackSteps = 64;
// A guard on the turns a pause takes to show what is due at the stopped clock (each shows a
// picture; the pictures before the clock are finite).
constexpr int kMaxPauseTurns = 100000;
// Time one turn may spend decoding late pictures without showing them.
constexpr uint32_t kCatchUpBudgetMs = 40;
// In forward play a channel decodes its next pictures a few at a time, once the ones decoded
// before are shown, and shows each from the queue when it falls due: a decoder that runs
// through several pictures at once finds its references still in the processor's caches, where
// one woken for every picture finds them gone. Every picture decoded ahead is one more buffer
// the decoder cycles through, which costs as much again (measured: 16 pictures at a time cost
// no less than 4), so batches stay short. The pictures decoded ahead by all channels of a
// player together take at most this much memory, shared out evenly: one channel of 1080p or
// four of 720p decode four pictures at a time, sixteen channels of 1080p one.
constexpr size_t kDecodedAheadBytes = 32 * 1024 * 1024;
constexpr size_t kMaxDecodeBatch = 4;
// A batch stops after this long, so pictures already decoded are not shown late.
constexpr uint32_t kDecodeBatchMs = 25;

const char kWaterMarkValid[] = "WaterMark: Valid";
const char kWaterMarkUnValid[] = "WaterMark: UnValid";

const int32_t kVideoTypes[] = {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO};
const int32_t kPresentTypes[] = {AVFRAME_VIDEO_KEY, AVFRAME_VIDEO, AVFRAME_INFO};

bool IsVideoType(int32_t type) {
    return type == AVFRAME_VIDEO_KEY || type == AVFRAME_VIDEO;
}

uint32_t TimeLow(uint64_t time) {
    return static_cast<uint32_t>(time);
}

uint32_t TimeHigh(uint64_t time) {
    return static_cast<uint32_t>(time >> 32);
}

// The length the working buffer must hold for one read: the frame and, when a plug-in put an
// information block into the request record, that block.
uint32_t ReadLength(const AVFrameRecord& frame, const AVFrameRecord& request) {
    uint32_t length = frame.data ? frame.length : 0;
    if (request.type == AVFRAME_INFO && request.data)
        length = std::max(length, request.length);
    return length;
}

}  // namespace

CPlayer::CCallerLock::CCallerLock(CPlayer* player) : m_player(player) {
    m_player->m_callersWaiting.fetch_add(1);
    m_player->m_lock.Lock();
    m_player->m_callersWaiting.fetch_sub(1);
}

CPlayer::CCallerLock::~CCallerLock() {
    m_player->m_lock.Unlock();
}

CPlayer::CPlayer() : m_frameBuffer(kInitialFrameBuffer) {
    m_lastActivity.store(GetTickCount32());
}

CPlayer::~CPlayer() {
    Close();
}

void CPlayer::SetOwner(CMulPlay* owner, int index) {
    m_owner = owner;
    m_index = index;
}

uint32_t CPlayer::Now() const {
    return GetTickCount32();
}

int CPlayer::Open(const char* key, int index, const char* path, int channelNumber, uint32_t window,
                  const PasswordEntry* passwords, int passwordCount, int flag) {
    Close();
    CCallerLock lock(this);
    int result = 1;
    std::unique_ptr<CAVFile> file = CAVFileMgr::GetInstance()->OpenFile(
        key, path, channelNumber, passwords, passwordCount, flag, &result);
    if (!file)
        return result != 0 ? result : 1;
    m_file = std::move(file);
    m_index = index;

    std::memset(&m_info, 0, sizeof m_info);
    m_file->GetFileInfo(&m_info);
    m_fileStart = m_info.firstFrameTime;
    m_frameIntervalUs =
        m_info.frameRate > 0 && m_info.frameRate <= 1000 ? 1000000u / m_info.frameRate : 40000u;
    m_earlyUs = EarlyUs(m_frameIntervalUs);
    m_atEnd.store(0);
    m_shown.store(0);
    m_hasShown.store(false);
    m_lastShownTime.store(0);
    m_waterMarkFlag = m_file->HasWaterMark();
    m_waterMarkText = nullptr;

    AVWaveFormat wave{};
    int frameBytes = 0;
    m_audioType = 0;
    m_audioSubType = 0;
    m_file->GetWaveFormat(&wave, &frameBytes, &m_audioType, &m_audioSubType);
    m_rawPcm = m_audioType == AVAUDIO_PCM ? 1 : 0;
    if (!m_rawPcm) {
        // Decoders give 16-bit PCM: the output plays that, at the announced rate and channel
        // count until the decoder says otherwise.
        const uint16_t channels = wave.channels ? wave.channels : 1;
        const uint32_t rate = wave.samplesPerSec ? wave.samplesPerSec : 8000;
        wave.formatTag = AVWAVE_FORMAT_PCM;
        wave.channels = channels;
        wave.samplesPerSec = rate;
        wave.bitsPerSample = 16;
        wave.blockAlign = static_cast<uint16_t>(channels * 2);
        wave.avgBytesPerSec = rate * wave.blockAlign;
        wave.extraSize = 0;
    }
    m_waveFormat = wave;
    m_waveFrameBytes = frameBytes;
    m_wave.SetWaveFormat(&m_waveFormat, frameBytes);
    m_mp4 = CAVFile::IsMp4Path(path);

    CreateDecoders(m_file->GetVideoDecode());
    m_wave.SetOwner(this);
    m_wave.SetRing(&m_audioRing);
    m_wave.SetRawPcm(m_rawPcm);
    m_wave.SetDecoder(m_audioDecoder.get());

    m_frameBuffer.assign(kInitialFrameBuffer, 0);
    m_videoRing.Create(kVideoRingFrames, kVideoRingBytes);
    m_audioRing.Create(kAudioRingFrames, kAudioRingBytes);
    ClearQueueMarks();

    m_draw.SetHwnd(window);
    m_draw.SetIndex(index);
    return 0;
}

void CPlayer::CreateDecoders(int videoCoding) {
    m_video = std::make_unique<CVDECH264>();
    m_video->SetHevc(videoCoding == AVVIDEO_HEVC);
    m_video->Open(0);
    m_video->SetOwner(this);
    m_video->SetDraw(&m_draw);
    InstallDecodeEntry();

    std::unique_ptr<CADEC> audio;
    if (!m_rawPcm)
        audio = CADECFactoryByType(m_audioType, m_audioSubType, m_mp4);
    CAutoLock lock(&m_audioLock);
    m_formatWatch = nullptr;
    if (audio && audio->GetKind() == AVAUDIO_AAC) {
        auto watch = std::make_unique<CAudioFormatWatch>(
            std::move(audio), static_cast<int>(m_waveFormat.samplesPerSec), m_waveFormat.channels);
        m_formatWatch = watch.get();
        audio = std::move(watch);
    }
    m_audioDecoder = std::move(audio);
}

int CPlayer::Close() {
    Stop();
    // Whatever sound ran (also without play) is stopped before its decoder goes away.
    StopWave();
    m_wave.SetDecoder(nullptr);
    CCallerLock lock(this);
    {
        CAutoLock audioLock(&m_audioLock);
        m_formatWatch = nullptr;
        m_audioDecoder.reset();
    }
    if (m_file) {
        m_file->Close();
        m_file.reset();
    }
    if (m_video) {
        m_video->Close();
        m_video.reset();
    }
    m_videoRing.Reset();
    m_audioRing.Reset();
    ClearQueueMarks();
    return 0;
}

int CPlayer::Start(bool rewind) {
    StopThread();
    {
        CCallerLock lock(this);
        if (!m_file)
            return 1;
        m_shown.store(0);
        m_readyWait.store(0);
        m_still.store(false);
        if (rewind) {
            m_file->SeekBegin();
            ResetRings();
            if (m_video)
                m_video->Flush();
            m_atEnd.store(0);
        }
        if (m_soundOn.load())
            PlayWave();
        m_lastActivity.store(Now());
    }
    m_thread.SetName("channel " + std::to_string(m_index));
    m_thread.Start(&CPlayer::ThreadProc, this);
    return 0;
}

bool CPlayer::StopThread() {
    if (!m_thread.IsStarted())
        return false;
    m_thread.Stop(kInfinite);
    m_draw.FreeDraw();
    return true;
}

int CPlayer::Stop() {
    const bool ran = StopThread();
    CCallerLock lock(this);
    const bool sound = m_soundOn.exchange(0) != 0;
    if (sound)
        StopWave();
    return ran || sound ? 0 : 1;
}

uint32_t CPlayer::ThreadProc(void* user) {
    return static_cast<CPlayer*>(user)->ThreadMain();
}

uint32_t CPlayer::ThreadMain() {
    m_lastActivity.store(Now());
    while (!m_thread.m_hStopEvent.Wait(10)) {
        if (const TurnHook hook = s_turnHook.load())
            hook(m_index);
        {
            CAutoLock lock(&m_lock);
            Step();
            const uint32_t last = m_lastActivity.load();
            if (IsTickElapsed(&last, kRedrawMs) && m_video && m_video->HasPicture()) {
                // A paused or ended channel repaints its window.
                m_video->Redraw();
                m_lastActivity.store(Now());
            }
        }
        std::this_thread::yield();
    }
    return 0;
}

void CPlayer::Step(bool ownTurn) {
    CMulPlay* owner = m_owner;
    if (!owner || owner->IsHold() || !m_file || (ownTurn && m_still.load()))
        return;

    int rate = 0, channels = 0;
    bool changed = false;
    {
        CAutoLock audioLock(&m_audioLock);
        changed = m_formatWatch && m_formatWatch->TakeChange(&rate, &channels);
    }
    if (changed)
        ReopenSound(rate, channels);

    // The wait number first: a clock that starts after it was read is read after it too.
    const uint32_t wait = owner->StartWait();
    const uint64_t clock = owner->Clock();
    const int frameMode = owner->FrameMode();
    const bool keyOnly = owner->KeyFramesOnly(m_index);
    // Only a running clock leaves pictures behind; a waiting one stands where play goes on
    // from, and what lies before it is passed over on the way there.
    const bool running = wait == 0;
    if (m_lastKeyOnly && !keyOnly && m_video && m_video->IsWaitingForKeyFrame() &&
        m_hasShown.load()) {
        // Back from key frames only: the decoder let go of its references, so decoding starts
        // again at the key frame before the clock and catches up from there.
        Reposition(clock);
    }
    if (!m_lastKeyOnly && keyOnly && m_video) {
        // Into key frames only: what was decoded for every frame is not shown.
        m_video->Flush();
    }
    m_lastKeyOnly = keyOnly;
    const uint32_t began = Now();
    for (int round = 0; round < kMaxRoundsPerTurn; ++round) {
        if (keyOnly) {
            if (!HasQueuedVideo() && !HasPictures() && !m_atEnd.load()) {
                if (frameMode == 1)
                    StepBackKeyFrame();
                else
                    ReadFrames(1, false, true);
            }
        } else {
            for (int reads = 0; reads < kMaxReadsPerTurn && !m_atEnd.load(); ++reads) {
                const int count = m_videoRing.Count();
                if (count >= kMaxQueued)
                    break;
                if (count >= kQueuedFrames && m_anyQueuedVideo &&
                    m_newestQueuedVideo > clock + kEarlyUs)
                    break;
                ReadFrames(1, false, false);
            }
        }
        if (frameMode != 1) {
            SkipToDueKeyFrame(clock, running);
            DeliverInfoUpTo(clock + kEarlyUs);
        }
        if (!ObtainPictures(1, false, keyOnly))
            break;
        // The first picture after opening is shown at once, unless the channel's recording
        // has not begun yet at the clock; after that each picture waits for its time.
        const bool force =
            m_shown.load() == 0 && !m_hasShown.load() && !IsAheadOfClock(clock, frameMode);
        uint64_t time = 0;
        m_video->NextPictureTime(&time);
        if (!running && frameMode != 1 && m_shown.load() && time <= m_lastShownTime.load()) {
            // Decoded again from a key frame (a change of direction or speed): the picture on
            // screen is not shown a second time.
            DropPicture();
            --round;
            continue;
        }
        // On the way to where a waiting clock stands, every picture before the one at the
        // clock is passed over; while the clock runs, a picture is passed over only when the
        // channel is really behind, the picture after the next one being due as well (a
        // picture a moment late is still shown).
        const int behind = running ? 2 : 1;
        if (frameMode != 1 && time + behind * m_frameIntervalUs <= clock &&
            ObtainPictures(behind + 1, false, keyOnly)) {
            uint64_t following = 0;
            m_video->NextPictureTime(&following, behind);
            if (following <= clock) {
                DropPicture();
                if (running)
                    CountSkipped(1);
                if (ownTurn && Now() - began >= kCatchUpBudgetMs)
                    break;
                --round;
                continue;
            }
        }
        if (!force && !IsDueAt(time, clock, frameMode))
            break;
        ShowPicture();
        if (frameMode == 1 || !IsBehind(clock))
            break;
    }
    if (ownTurn && frameMode != 1 && !keyOnly && m_video && m_video->PendingPictures() == 0)
        DecodeAhead();
    if (wait != 0)
        m_readyWait.store(IsReadyAt(clock, keyOnly, frameMode) ? wait : 0);
}

bool CPlayer::IsReadyAt(uint64_t clock, bool keyOnly, int frameMode) {
    // Key frames are shown as they come, the clock does not wait for them.
    if (keyOnly || frameMode == 1 || !m_video)
        return true;
    uint64_t next = 0;
    if (m_video->NextPictureTime(&next))
        return next + m_frameIntervalUs > clock || m_atEnd.load();
    if (IsAheadOfClock(clock, frameMode))
        return true;  // the recording starts later: the channel waits for the clock
    return m_atEnd.load() && !HasQueuedVideo() && !m_video->HoldsFrames();
}

void CPlayer::CountSkipped(uint64_t count) {
    m_picturesSkipped.fetch_add(count);
    m_playSkipped.fetch_add(count);
}

void CPlayer::TakePlayCounts(uint64_t* shown, uint64_t* skipped) {
    const uint64_t s = m_playShown.exchange(0);
    const uint64_t k = m_playSkipped.exchange(0);
    if (shown)
        *shown = s;
    if (skipped)
        *skipped = k;
}

int CPlayer::DecodeBatch() {
    int width = 0, height = 0;
    if (m_video)
        m_video->GetPictureSize(&width, &height);
    const size_t bytes = static_cast<size_t>(std::max(width, 1)) * std::max(height, 1) * 3 / 2;
    CMulPlay* owner = m_owner;
    const size_t channels = owner ? static_cast<size_t>(std::max(owner->ChannelCount(), 1)) : 1;
    return static_cast<int>(
        std::clamp<size_t>(kDecodedAheadBytes / channels / bytes, 1, kMaxDecodeBatch));
}

void CPlayer::DecodeAhead() {
    CMulPlay* owner = m_owner;
    if (!owner)
        return;
    const int batch = DecodeBatch();
    const uint32_t began = Now();
    for (int decoded = 0; decoded < batch; ++decoded) {
        // A caller waiting for the channel (a seek, a step, a rate change), a stop or a hold
        // is not kept waiting for the rest of the batch.
        if (m_callersWaiting.load() > 0 || m_thread.m_hStopEvent.IsSet() || owner->IsHold() ||
            Now() - began >= kDecodeBatchMs)
            break;
        // A picture that falls due meanwhile is shown on time; one already late is left to
        // the next turn, which decides whether it is shown or skipped.
        uint64_t first = 0;
        if (m_video->NextPictureTime(&first)) {
            const uint64_t clock = owner->Clock();
            if (first + m_frameIntervalUs <= clock)
                break;
            if (IsDueAt(first, clock, 0))
                ShowPicture();
        }
        if (!ObtainPictures(m_video->PendingPictures() + 1, false, false))
            break;
    }
}

// Reading ---------------------------------------------------------------------------------

bool CPlayer::ReadOne(AVFrameRecord* frame, AVFrameRecord* request, int32_t marker) {
    std::memset(frame, 0, sizeof *frame);
    std::memset(request, 0, sizeof *request);
    request->type = marker;
    return m_file && m_file->ReadFrame(frame, request) == 0;
}

bool CPlayer::EnsureFrameBuffer(uint32_t size) {
    if (size <= m_frameBuffer.size())
        return true;
    if (size > kMaxFrameBytes)
        return false;
    uint32_t bufferSize = kMaxFrameBytes;
    int ringBytes = kRingStep3;
    if (size < kBufferStep1) {
        bufferSize = kBufferStep1;
        ringBytes = kRingStep1;
    } else if (size < kBufferStep2) {
        bufferSize = kBufferStep2;
        ringBytes = kRingStep2;
    }
    // The ring keeps its frames; when it cannot grow the frame is skipped.
    if (!m_videoRing.Resize(kVideoRingFrames, ringBytes))
        return false;
    m_frameBuffer.resize(bufferSize);
    return true;
}

bool CPlayer::ReadFrames(int count, bool waitKeyFrame, bool keyOnly) {
    CMulPlay* owner = m_owner;
    const int32_t marker = owner && owner->IsSelected(m_index) ? AVFRAME_REQ_SOUND : 0;
    bool waiting = waitKeyFrame;
    int taken = 0;
    while (taken < count) {
        AVFrameRecord frame, request;
        if (!ReadOne(&frame, &request, marker)) {
            m_atEnd.store(1);
            return false;
        }
        if (!EnsureFrameBuffer(ReadLength(frame, request)))
            continue;  // too large: skipped with its request record
        if (keyOnly) {
            if (frame.type != AVFRAME_VIDEO_KEY && frame.type != AVFRAME_INFO)
                continue;
            ++taken;
        } else if (waiting) {
            if (frame.type != AVFRAME_VIDEO_KEY)
                continue;
            waiting = false;
            ++taken;
        } else if (IsVideoType(frame.type)) {
            ++taken;
        }
        InputFrame(frame);
        if (request.type == AVFRAME_INFO)
            InputFrame(request);
        m_atEnd.store(0);
    }
    return true;
}

bool CPlayer::ReadUntil(bool keyOnly, bool videoOnly) {
    CMulPlay* owner = m_owner;
    const int32_t marker = owner && owner->IsSelected(m_index) ? AVFRAME_REQ_SOUND : 0;
    for (;;) {
        AVFrameRecord frame, request;
        if (!ReadOne(&frame, &request, marker)) {
            m_atEnd.store(1);
            return false;
        }
        if (!EnsureFrameBuffer(ReadLength(frame, request)))
            continue;
        const bool wanted = keyOnly     ? frame.type == AVFRAME_VIDEO_KEY
                            : videoOnly ? IsVideoType(frame.type)
                                        : true;
        if (!wanted)
            continue;
        InputFrame(frame);
        if (request.type == AVFRAME_INFO)
            InputFrame(request);
        m_atEnd.store(0);
        return true;
    }
}

bool CPlayer::StepBackKeyFrame() {
    // Each step must land before what is shown: the reader may stand past a later key frame
    // that the plug-in would hand back first.
    uint64_t shownTime = 0;
    const bool shown = GetLastShownTime(&shownTime);
    for (int attempt = 0; attempt < kMaxBackSteps; ++attempt) {
        AVFrameRecord frame, request;
        std::memset(&frame, 0, sizeof frame);
        std::memset(&request, 0, sizeof request);
        if (!m_file)
            return false;
        if (m_file->ForwardIFrame(&frame, &request) != 0)
            return shown && StepBackBySeek(shownTime);
        if (frame.type != AVFRAME_VIDEO_KEY || frame.length == 0 || !frame.data)
            continue;
        if (shown && frame.time >= shownTime)
            continue;
        if (!EnsureFrameBuffer(ReadLength(frame, request)))
            continue;
        // A jump back: nothing decoded so far is of use.
        if (m_video)
            m_video->Flush();
        InputFrame(frame);
        if (request.type == AVFRAME_INFO)
            InputFrame(request);
        m_atEnd.store(frame.time <= m_fileStart ? 1 : 0);
        return true;
    }
    return false;
}

bool CPlayer::StepBackBySeek(uint64_t before) {
    // A reader that cannot step back (or says it is at its start) still seeks: the key frame
    // at or before the time just before `before`, if the recording has one.
    if (before <= m_fileStart || !PlaceReader(before - 1) || !ReadUntil(true, false))
        return false;
    uint64_t time = 0;
    if (!m_videoRing.FindTime(&time, kVideoTypes, 2) || time >= before) {
        ResetRings();
        return false;
    }
    if (m_video)
        m_video->Flush();
    m_atEnd.store(time <= m_fileStart ? 1 : 0);
    return true;
}

int CPlayer::StepBackOnePicture() {
    uint64_t shownTime = 0;
    if (!GetLastShownTime(&shownTime) || shownTime <= m_fileStart)
        return 1;  // nothing shown, or the first picture: nothing before it
    // Decoding starts again at the key frame before the picture shown and goes on quietly
    // up to the picture before it.
    if (m_video)
        m_video->Flush();
    bool found = PlaceReader(shownTime - 1);
    if (found) {
        uint64_t following = 0;
        while (ObtainPictures(2, true, false) && m_video->NextPictureTime(&following, 1) &&
               following < shownTime)
            DropPicture();
        uint64_t time = 0;
        found = m_video->NextPictureTime(&time) && time < shownTime;
    }
    if (!found) {
        // Nothing before it after all: the channel stands at the picture shown, as before.
        DecodeQuietlyUpTo(shownTime);
        return 1;
    }
    m_atEnd.store(0);
    return ShowPicture() ? 0 : 1;
}

void CPlayer::DecodeQuietlyUpTo(uint64_t shownTime) {
    Reposition(shownTime);
    while (ObtainPictures(1, true, false)) {
        uint64_t time = 0;
        m_video->NextPictureTime(&time);
        if (time > shownTime)
            break;
        DropPicture();
    }
}

void CPlayer::InputFrame(const AVFrameRecord& record) {
    if (record.length == 0 || !record.data)
        return;
    FrameHeader header;
    header.type = record.type;
    header.length = record.length;
    header.time = record.time;
    if (record.type == AVFRAME_AUDIO)
        QueueAudio(header, record.data);
    else
        QueueVideo(header, record.data);
}

void CPlayer::QueueVideo(const FrameHeader& header, const uint8_t* data) {
    if (m_needKeyFrame && header.type == AVFRAME_VIDEO)
        return;  // depends on a frame that was lost
    if (header.type == AVFRAME_VIDEO_KEY)
        m_needKeyFrame = false;
    if (!m_videoRing.Push(header, data)) {
        // A full ring loses the frame, and the frames after it up to the next key frame,
        // which would be decoded against it.
        if (IsVideoType(header.type))
            m_needKeyFrame = true;
        return;
    }
    if (header.type == AVFRAME_VIDEO_KEY)
        m_queuedKeys.push_back(header.time);
    if (IsVideoType(header.type)) {
        m_newestQueuedVideo = header.time;
        m_anyQueuedVideo = true;
    }
}

void CPlayer::QueueAudio(const FrameHeader& header, const uint8_t* data) {
    if (!m_rawPcm && IsVoiceRecord(data, header.length)) {
        // A record of consecutive voice frames: each is queued on its own.
        for (const VoicePiece& piece : SplitVoiceFrames(data, header.length)) {
            FrameHeader one = header;
            one.length = piece.length;
            m_audioRing.Push(one, data + piece.offset);
        }
        return;
    }
    if (m_audioRing.Push(header, data))
        return;
    if (!m_rawPcm)
        DebugTrace("CAudioPlayer InputAudioData WriteFrame Failed(%d,%d)", m_audioRing.Count(),
                   m_audioRing.FreeBytes());
    m_audioRing.DropTo(kAudioKeptOnOverflow);
    m_audioRing.Push(header, data);
}

// Presenting ------------------------------------------------------------------------------

bool CPlayer::HasQueuedVideo() {
    uint64_t time = 0;
    return m_videoRing.FindTime(&time, kVideoTypes, 2) != 0;
}

bool CPlayer::HasPictures() const {
    return m_video && m_video->PendingPictures() > 0;
}

bool CPlayer::IsDueAt(uint64_t time, uint64_t clock, int frameMode) const {
    if (frameMode == 1)
        return time > clock;
    return time <= clock || time - clock <= m_earlyUs;
}

bool CPlayer::IsBehind(uint64_t clock) {
    uint64_t next = 0;
    if (m_video && m_video->NextPictureTime(&next))
        return next + m_frameIntervalUs <= clock;
    if (!m_videoRing.FindTime(&next, kVideoTypes, 2))
        return !m_atEnd.load() && m_hasShown.load() &&
               m_lastShownTime.load() + m_frameIntervalUs <= clock;
    return next + m_frameIntervalUs <= clock;
}

bool CPlayer::PopVideo(FrameHeader* header) {
    uint32_t room = static_cast<uint32_t>(m_frameBuffer.size());
    if (!m_videoRing.Pop(header, m_frameBuffer.data(), &room)) {
        if (room == 0)
            return false;
        // Larger than the working buffer (cannot happen for frames read here): dropped.
        m_videoRing.Pop(header, nullptr);
        header->length = 0;
    }
    if (header->type == AVFRAME_VIDEO_KEY && !m_queuedKeys.empty())
        m_queuedKeys.pop_front();
    if (m_videoRing.Count() == 0)
        ClearQueueMarks();
    return true;
}

void CPlayer::ClearQueueMarks() {
    m_queuedKeys.clear();
    m_anyQueuedVideo = false;
    m_newestQueuedVideo = 0;
}

void CPlayer::KeepInfo(const FrameHeader& header) {
    if (header.length == 0)
        return;
    PendingInfo info;
    info.time = header.time;
    info.data.assign(m_frameBuffer.data(), m_frameBuffer.data() + header.length);
    m_pendingInfo.push_back(std::move(info));
}

void CPlayer::DeliverInfoUpTo(uint64_t time) {
    CMulPlay* owner = m_owner;
    while (!m_pendingInfo.empty() && m_pendingInfo.front().time <= time) {
        const PendingInfo& info = m_pendingInfo.front();
        if (owner)
            owner->DeliverInfo(m_index, info.data.data(), static_cast<uint32_t>(info.data.size()),
                               info.time);
        m_pendingInfo.pop_front();
    }
}

bool CPlayer::FeedNext(bool keyOnly) {
    if (!m_video)
        return false;
    int32_t type = 0;
    uint64_t time = 0;
    while (m_videoRing.PeekHead(&type, &time)) {
        FrameHeader header;
        if (!PopVideo(&header))
            return false;
        if (header.type == AVFRAME_INFO) {
            // Delivered when the pictures reach its time.
            KeepInfo(header);
            continue;
        }
        if (!IsVideoType(header.type) || header.length == 0)
            continue;  // nothing a channel can show
        if (keyOnly && header.type != AVFRAME_VIDEO_KEY)
            continue;
        CheckWaterMark(header);
        m_lastActivity.store(Now());
        const bool sent = m_video->Send(header.type, m_frameBuffer.data(),
                                        static_cast<int>(header.length), header.time) != 0;
        if (sent && keyOnly && !m_video->PendingPictures()) {
            // A key frame on its own: a stream that reorders frames gives its picture only
            // at the end of the stream.
            m_video->Drain();
        }
        return true;
    }
    return false;
}

bool CPlayer::ObtainPictures(int count, bool readMore, bool keyOnly) {
    if (!m_video)
        return false;
    while (m_video->PendingPictures() < count) {
        if (FeedNext(keyOnly))
            continue;
        if (readMore && !m_atEnd.load()) {
            // Sound and information blocks on the way are queued as in play.
            ReadFrames(1, false, keyOnly);
            continue;
        }
        // Nothing more to feed: at the end of the file the decoder gives up what it holds.
        if (!m_atEnd.load() || m_video->Drain() == 0)
            break;
    }
    return m_video->PendingPictures() >= count;
}

void CPlayer::CheckWaterMark(const FrameHeader& header) {
    // The verdict text changes rarely: the draw window is told only when it does.
    const char* text = m_waterMarkText;
    if (!s_waterMarkDisplay.load()) {
        text = "";
    } else if (m_waterMarkFlag) {
        const int valid = m_file ? m_file->CheckWaterMark(m_frameBuffer.data(), header.length) : 0;
        text = valid ? kWaterMarkValid : kWaterMarkUnValid;
    }
    if (text != m_waterMarkText) {
        m_draw.SetWaterMarkText(text, text == kWaterMarkValid);
        m_waterMarkText = text;
    }
}

int CPlayer::ShowPicture() {
    uint64_t time = 0;
    if (!m_video || !m_video->NextPictureTime(&time))
        return 0;
    // The information blocks up to the picture go first.
    DeliverInfoUpTo(time);
    const int result = m_video->PresentNextPicture();
    if (result) {
        m_shown.store(1);
        m_picturesShown.fetch_add(1);
        m_playShown.fetch_add(1);
    }
    m_lastActivity.store(Now());
    m_lastShownTime.store(time);
    m_hasShown.store(true);
    return result;
}

void CPlayer::DropPicture() {
    uint64_t time = 0;
    if (!m_video || !m_video->NextPictureTime(&time))
        return;
    DeliverInfoUpTo(time);
    m_video->DropNextPicture();
    m_lastActivity.store(Now());
}

void CPlayer::SkipToDueKeyFrame(uint64_t clock, bool count) {
    bool found = false;
    uint64_t target = 0;
    for (uint64_t key : m_queuedKeys) {
        if (key > clock)
            break;
        found = true;
        target = key;
    }
    if (!found)
        return;
    int32_t type = 0;
    uint64_t time = 0;
    uint64_t skipped = 0;
    while (m_videoRing.PeekHead(&type, &time)) {
        if (type == AVFRAME_VIDEO_KEY && time == target)
            break;
        FrameHeader header;
        if (!PopVideo(&header))
            break;
        if (header.type == AVFRAME_INFO)
            KeepInfo(header);
        else if (IsVideoType(header.type))
            ++skipped;
    }
    if (count)
        CountSkipped(skipped + static_cast<uint64_t>(m_video ? m_video->PendingPictures() : 0));
    if (skipped || HasPictures()) {
        // No picture is decoded against references that were skipped: decoding starts
        // again at the key frame.
        if (m_video)
            m_video->Flush();
    }
    DeliverInfoUpTo(clock);
}

// Operations of the caller's thread ------------------------------------------------------

int CPlayer::ShowFirstFrame(int fromStart) {
    CCallerLock lock(this);
    if (!m_file)
        return 1;
    if (fromStart) {
        m_file->SeekBegin();
        ResetRings();
        if (m_video)
            m_video->Flush();
        m_atEnd.store(0);
        ReadFrames(5, true, false);
        if (m_videoRing.Count() < 5 && m_audioRing.Count() < 25)
            ReadFrames(5, true, false);
    } else {
        ReadFrames(1, true, false);
    }
    // The first picture, however many frames the decoder needs before it gives one.
    if (ObtainPictures(1, true, false))
        ShowPicture();
    return 0;
}

int CPlayer::SeekTo(uint64_t time) {
    CCallerLock lock(this);
    if (!m_file)
        return 1;
    // Paused too, the channel goes on to the picture due at the target.
    m_still.store(false);
    // Playing or paused, the channel goes on from the picture at the target; so does a
    // channel whose recording ended before it (it shows its last picture).
    bool toTarget = m_thread.IsStarted();
    if (!toTarget) {
        if (!PlaceReader(time))
            return 0;
        toTarget = EndsBefore(time);
    }
    if (m_video)
        m_video->Flush();
    if (!PlaceReader(time))
        return 0;  // nothing to show before the recording starts: it waits for the clock
    // The reader stands at the key frame (or the blocks that come with it).
    ReadFrames(1, false, false);
    // A key frame later than the time (a channel whose first key frame comes after it)
    // waits for the clock too.
    if (IsAheadOfClock(time, 0))
        return 0;
    if (!ObtainPictures(1, true, false))
        return 0;
    if (toTarget) {
        // Decoded from the key frame on without being shown, up to the picture at the
        // target (or the last one).
        uint64_t following = 0;
        while (ObtainPictures(2, true, false) && m_video->NextPictureTime(&following, 1) &&
               following <= time)
            DropPicture();
    }
    ShowPicture();
    return 0;
}

int CPlayer::Reposition(uint64_t time) {
    CCallerLock lock(this);
    if (!m_file)
        return 1;
    if (m_video)
        m_video->Flush();
    PlaceReader(time);
    return 0;
}

bool CPlayer::PlaceReader(uint64_t time) {
    // Whatever the channel had ready is gone.
    m_readyWait.store(0);
    ResetRings();
    m_atEnd.store(0);
    if (time < m_fileStart) {
        m_file->SeekBegin();
        return false;
    }
    if (m_file->SeekIFrame(TimeLow(time), TimeHigh(time)) != 0) {
        DebugTrace("CPlayer::PlaceReader channel %d cannot seek to %llu, starts over", m_index,
                   static_cast<unsigned long long>(time));
        m_file->SeekBegin();
        return false;
    }
    return true;
}

bool CPlayer::EndsBefore(uint64_t time) {
    CMulPlay* owner = m_owner;
    const int32_t marker = owner && owner->IsSelected(m_index) ? AVFRAME_REQ_SOUND : 0;
    for (;;) {
        AVFrameRecord frame, request;
        if (!ReadOne(&frame, &request, marker))
            return true;
        if (IsVideoType(frame.type) && frame.length && frame.time > time)
            return false;
    }
}

bool CPlayer::IsAheadOfClock(uint64_t clock, int frameMode) {
    uint64_t next = 0;
    if (frameMode == 1)
        return false;
    if (!(m_video && m_video->NextPictureTime(&next)) &&
        !m_videoRing.FindTime(&next, kVideoTypes, 2))
        return false;
    return next > clock && next - clock > kEarlyUs;
}

bool CPlayer::ResumeAfterShown() {
    uint64_t shownTime = 0;
    if (!m_video || !m_video->IsWaitingForKeyFrame() || !GetLastShownTime(&shownTime))
        return false;
    // The decoder let go of its references (a key frame shown on its own): decoding starts
    // again at the key frame of the picture shown and goes on quietly up to it.
    DecodeQuietlyUpTo(shownTime);
    return true;
}

int CPlayer::StepOneFrame(int backward, int keyOnly) {
    CCallerLock lock(this);
    if (!m_file || !m_video)
        return 1;
    if (backward && !keyOnly)
        return StepBackOnePicture();
    if (backward) {
        ResetRings();
        if (!StepBackKeyFrame())
            return 1;
        return ObtainPictures(1, false, true) && ShowPicture() ? 0 : 1;
    }
    // Forward: the next picture (key frame) in display order after the picture shown.
    uint64_t shownTime = 0;
    const bool shown = GetLastShownTime(&shownTime);
    if (keyOnly) {
        // Whatever the decoder holds lies before the next key frame.
        m_video->Flush();
        for (;;) {
            int32_t type = 0;
            uint64_t time = 0;
            if (!m_videoRing.PeekHead(&type, &time)) {
                if (!ReadUntil(true, true))
                    return 1;
                continue;
            }
            if (type == AVFRAME_VIDEO_KEY && (!shown || time > shownTime))
                break;
            FrameHeader header;
            if (!PopVideo(&header))
                return 1;
            if (header.type == AVFRAME_INFO)
                KeepInfo(header);
        }
        return ObtainPictures(1, false, true) && ShowPicture() ? 0 : 1;
    }
    int32_t headType = AVFRAME_VIDEO;
    uint64_t headTime = 0;
    if (!HasPictures() && m_video->IsWaitingForKeyFrame() &&
        (!m_videoRing.PeekHead(&headType, &headTime) || headType != AVFRAME_VIDEO_KEY))
        ResumeAfterShown();
    while (ObtainPictures(1, true, false)) {
        uint64_t time = 0;
        m_video->NextPictureTime(&time);
        if (!shown || time > shownTime)
            return ShowPicture() ? 0 : 1;
        DropPicture();
    }
    return 1;
}

int CPlayer::ReadInfoFrames() {
    CCallerLock lock(this);
    if (!m_file)
        return 1;
    CMulPlay* owner = m_owner;
    for (;;) {
        AVFrameRecord frame, request;
        if (!ReadOne(&frame, &request, AVFRAME_REQ_INFO)) {
            m_atEnd.store(1);
            return 0;
        }
        if (frame.type == AVFRAME_INFO && frame.length && frame.data && owner)
            owner->DeliverInfo(m_index, frame.data, frame.length, frame.time);
    }
}

int CPlayer::ReadFirstGpsInfo(int frameLimit, GpsInfo* gps) {
    CCallerLock lock(this);
    if (!m_file || !gps)
        return 1;
    for (int i = 0; i < frameLimit; ++i) {
        AVFrameRecord frame, request;
        if (!ReadOne(&frame, &request, 0))
            return 1;
        const AVFrameRecord* info = nullptr;
        if (frame.length && frame.type == AVFRAME_INFO)
            info = &frame;
        else if (request.length && request.type == AVFRAME_INFO)
            info = &request;
        if (!info || !info->data || info->length < 4 + sizeof(GpsInfo))
            continue;
        if (!(LoadLE16(info->data) & FRAMEINFO_GPS))
            continue;
        GpsInfo fix;
        std::memcpy(&fix, info->data + 4, sizeof fix);
        if (fix.valid == 0)
            continue;
        *gps = fix;
        return 0;
    }
    return 1;
}

void CPlayer::ResetRings() {
    m_videoRing.Reset();
    m_audioRing.Reset();
    ClearQueueMarks();
    m_pendingInfo.clear();
    m_needKeyFrame = false;
}

// Sound -----------------------------------------------------------------------------------

void CPlayer::PlayWave() {
    CMulPlay* owner = m_owner;
    if (!owner || owner->RateCode() != 0)
        return;
    // Sound older than the clock is not played late.
    m_audioRing.DropUntil(owner->Clock());
    // Without a sound device the output does not start: the sound is skipped, and the channel
    // plays and ends as one without sound.
    m_wavePlaying.store(m_wave.Play() == 0);
}

void CPlayer::StopWave() {
    m_wave.Stop();
    m_wavePlaying.store(false);
}

int CPlayer::SoundOn() {
    CCallerLock lock(this);
    if (m_soundOn.load())
        return 1;
    PlayWave();
    m_soundOn.store(1);
    return 0;
}

int CPlayer::SoundOff() {
    CCallerLock lock(this);
    if (!m_soundOn.load())
        return 1;
    StopWave();
    m_soundOn.store(0);
    return 0;
}

void CPlayer::ApplyRate() {
    CCallerLock lock(this);
    CMulPlay* owner = m_owner;
    if (!m_soundOn.load() || !owner)
        return;
    if (owner->RateCode() != 0)
        StopWave();
    else
        PlayWave();
}

void CPlayer::Pause(int pause) {
    CCallerLock lock(this);
    if (m_soundOn.load())
        m_wave.Pause(pause);
    if (!pause) {
        m_still.store(false);
        return;
    }
    // The channel's thread waits for this lock between its turns: it is not presenting now,
    // and once the flag is set it presents nothing more.
    if (m_thread.IsStarted())
        ShowDueAtPause();
    m_still.store(true);
}

void CPlayer::ShowDueAtPause() {
    // Left to the channel's thread, these would come after the pause: the screen would change
    // under a capture taken right after pausing. A turn that shows nothing has found nothing
    // more due.
    for (int turn = 0; turn < kMaxPauseTurns; ++turn) {
        const uint64_t shown = m_picturesShown.load();
        Step(false);
        if (m_picturesShown.load() == shown)
            break;
    }
}

void CPlayer::ReopenSound(int sampleRate, int channels) {
    DebugTrace("channel %d: sound decodes to %d Hz, %d channels; output reopened", m_index,
               sampleRate, channels);
    AVWaveFormat wave = m_waveFormat;
    wave.formatTag = AVWAVE_FORMAT_PCM;
    wave.channels = static_cast<uint16_t>(channels);
    wave.samplesPerSec = static_cast<uint32_t>(sampleRate);
    wave.bitsPerSample = 16;
    wave.blockAlign = static_cast<uint16_t>(channels * 2);
    wave.avgBytesPerSec = wave.samplesPerSec * wave.blockAlign;
    StopWave();
    m_waveFormat = wave;
    m_wave.SetWaveFormat(&m_waveFormat, m_waveFrameBytes);
    {
        CAutoLock audioLock(&m_audioLock);
        if (m_formatWatch)
            m_formatWatch->SetExpected(sampleRate, channels);
    }
    if (m_soundOn.load())
        PlayWave();
}

int CPlayer::SetVolume(int volume) {
    return m_wave.SetVolume(volume);
}

void CPlayer::CreateAudioDecoderByFrame(const uint8_t* data, uint32_t length) {
    std::unique_ptr<CADEC> decoder = CADECFactoryByFrame(m_audioType, data, length, m_mp4);
    if (!decoder)
        return;
    CAudioFormatWatch* watch = nullptr;
    if (decoder->GetKind() == AVAUDIO_AAC) {
        auto wrapped = std::make_unique<CAudioFormatWatch>(
            std::move(decoder), static_cast<int>(m_waveFormat.samplesPerSec),
            m_waveFormat.channels);
        watch = wrapped.get();
        decoder = std::move(wrapped);
    }
    CADEC* given = decoder.get();
    {
        CAutoLock audioLock(&m_audioLock);
        m_audioDecoder = std::move(decoder);
        m_formatWatch = watch;
    }
    m_wave.SetDecoder(given);
}

// Decoding callback and queries -----------------------------------------------------------

void CPlayer::DecodeEntry(unsigned char* y, int yPitch, unsigned char* u, unsigned char* v,
                          int uvPitch, int width, int height, uint32_t timeLow, uint32_t timeHigh,
                          int, void* user) {
    auto* self = static_cast<CPlayer*>(user);
    CAutoLock lock(&self->m_decLock);
    if (self->m_decCallBack)
        self->m_decCallBack(self->m_index, y, yPitch, u, v, uvPitch, width, height, timeLow,
                            timeHigh, 0, self->m_decUser);
}

void CPlayer::SetDecCallBack(void* user, AVPLAY_DecCallBack callback) {
    {
        CAutoLock lock(&m_decLock);
        m_decCallBack = callback;
        m_decUser = callback ? user : nullptr;
    }
    InstallDecodeEntry();
}

void CPlayer::InstallDecodeEntry() {
    bool set = false;
    {
        CAutoLock lock(&m_decLock);
        set = m_decCallBack != nullptr;
    }
    if (m_video)
        m_video->SetCallBack(set ? &CPlayer::DecodeEntry : nullptr, set ? this : nullptr);
}

void CPlayer::GetVideoSize(int* width, int* height) {
    if (!m_video) {
        *width = 352;
        *height = 288;
        return;
    }
    m_video->GetPictureSize(width, height);
}

void CPlayer::PostInitDraw() {
    CMulPlay* owner = m_owner;
    if (owner)
        owner->PostInitDraw(m_index);
}

bool CPlayer::IsDone() {
    // Asked by the play clock every turn of its last half minute: a channel still reading
    // answers without its lock, so the clock never waits for a picture being decoded.
    if (!m_atEnd.load())
        return false;
    CCallerLock lock(this);
    if (!m_atEnd.load())
        return false;
    uint64_t time = 0;
    if (m_videoRing.FindTime(&time, kPresentTypes, 3) || HasPictures() || !m_pendingInfo.empty() ||
        (m_video && m_video->HoldsFrames()))
        return false;  // not everything shown yet
    const uint32_t last = m_lastActivity.load();
    const bool idle = IsTickElapsed(&last, kNoPictureDoneMs);
    CMulPlay* owner = m_owner;
    if (m_wavePlaying.load() && owner && owner->RateCode() == 0 && m_audioRing.Count() > 0 && !idle)
        return false;  // not everything heard yet
    if (m_hasShown.load())
        return true;
    return idle;
}

bool CPlayer::GetLastShownTime(uint64_t* time) const {
    if (!m_hasShown.load())
        return false;
    *time = m_lastShownTime.load();
    return true;
}

int CPlayer::CaptureBMP(const char* path) {
    return m_video ? m_video->CaptureBMP(path) : 0;
}

int CPlayer::CaptureJPEG(const char* path) {
    return m_video ? m_video->CaptureJPEG(path) : 0;
}
