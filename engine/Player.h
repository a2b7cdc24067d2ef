#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "AVFileRecords.h"
#include "AVPlay.h"
#include "ChannelOwner.h"
#include "Draw.h"
#include "FrameBuffer.h"
#include "MutexLock.h"
#include "ThreadBase.h"
#include "Wave.h"

class CADEC;
class CAudioFormatWatch;
class CAVFile;
class CMulPlay;
class CVDECH264;

// One channel file of an opened recording: read through its plug-in into two frame rings,
// decoded and presented on a thread of its own when its owner's common clock reaches each
// frame, its sound handed to the channel's sound output and its information blocks to the
// owner. The owner (CMulPlay) runs the clock and decides how the channel plays.
//
// Locks: the channel lock serialises the thread's turns with seeks, steps and reads from
// the caller's thread; callers that hold the owner's clock lock may take it, never the other
// way round. The rings lock themselves.
class CPlayer : public CChannelOwner {
public:
    static constexpr int kVideoRingFrames = 300;
    static constexpr int kVideoRingBytes = 1536000;
    static constexpr int kAudioRingFrames = 1000;
    static constexpr int kAudioRingBytes = 512000;
    static constexpr uint32_t kInitialFrameBuffer = 409600;
    // Frames larger than this are skipped.
    static constexpr uint32_t kMaxFrameBytes = 4194304;
    // Video frames kept queued ahead in normal play.
    static constexpr int kQueuedFrames = 10;
    // A channel without pictures counts as done this long after its last activity.
    static constexpr uint32_t kNoPictureDoneMs = 3000;
    static constexpr uint32_t kRedrawMs = 500;
    // Frames shown up to this much before the clock reaches them, and no more than a quarter
    // of a frame interval (EarlyUs), so the picture after the one at the clock never comes
    // before its time.
    static constexpr uint64_t kEarlyUs = 50000;
    static uint64_t EarlyUs(uint64_t frameIntervalUs) {
        return frameIntervalUs / 4 < kEarlyUs ? frameIntervalUs / 4 : kEarlyUs;
    }

    CPlayer();
    ~CPlayer() override;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Set before Open; cleared (null) before Close.
    void SetOwner(CMulPlay* owner, int index);

    // 0, or the plug-in's open code (1 no plug-in read the file, 2 password needed).
    int Open(const char* key, int index, const char* path, int channelNumber, uint32_t window,
             const PasswordEntry* passwords, int passwordCount, int flag);
    int Close();
    bool IsOpen() const { return m_file != nullptr; }

    // Starts the channel thread (the sound stays as it is); `rewind` first puts the reader
    // back at the file's start with empty rings, otherwise it goes on from where the reader
    // and rings stand.
    int Start(bool rewind);
    // Stops the thread and the sound; 1 when neither ran.
    int Stop();

    // from start: the first picture of the file; otherwise the first key frame from where
    // the reader stands.
    int ShowFirstFrame(int fromStart);
    // Shows the key frame at or before `time` at once; play goes on from there. A channel
    // whose recording starts after `time` shows nothing and waits at its start for the
    // clock; one whose recording ended before it shows its last picture and is done.
    int SeekTo(uint64_t time);
    // Puts the reader at the key frame at or before `time` (at its start when the
    // recording begins later) with empty rings, showing nothing.
    int Reposition(uint64_t time);
    // 0 when a frame was presented, 1 when nothing more could be read. Backward: the key
    // frame before the picture shown with `keyOnly`, else the picture right before it (1 at
    // the first picture, nothing changed).
    int StepOneFrame(int backward, int keyOnly);
    // Reads the file to its end, handing every information block to the owner.
    int ReadInfoFrames();
    // 0 and the first valid fix within `frameLimit` reads, 1 none.
    int ReadFirstGpsInfo(int frameLimit, GpsInfo* gps);

    int SoundOn();
    int SoundOff();
    // The owner's rate changed: the sound plays at normal speed only.
    void ApplyRate();
    void Pause(int pause);
    int IsSoundOn() const { return m_soundOn.load(); }

    void SetDecCallBack(void* user, AVPLAY_DecCallBack callback);
    // The picture size; 352 x 288 without a decoder; 0 x 0 before the first picture.
    void GetVideoSize(int* width, int* height);
    void ResetRings();

    // CChannelOwner
    void PostInitDraw() override;
    void CreateAudioDecoderByFrame(const uint8_t* data, uint32_t length) override;

    // Whether the owner may count this channel as finished: its reader is at the end and
    // every queued frame has been shown (and, with the sound on, heard); a channel that
    // never showed a picture after kNoPictureDoneMs without activity.
    bool IsDone();
    // Presentation time of the last picture shown; false when none since opening.
    bool GetLastShownTime(uint64_t* time) const;
    // Pictures shown since opening (for measurements).
    uint64_t PicturesShown() const { return m_picturesShown.load(); }
    // Pictures decoded or read but not shown because the channel fell behind the running
    // clock, since opening.
    uint64_t PicturesSkipped() const { return m_picturesSkipped.load(); }
    // Pictures shown and skipped since the last call (either may be null); starts counting
    // again.
    void TakePlayCounts(uint64_t* shown, uint64_t* skipped);
    // Whether the channel reported its picture at the clock ready for the owner's wait
    // number `wait` (CMulPlay::StartWait).
    bool IsReadyFor(uint32_t wait) const { return wait != 0 && m_readyWait.load() == wait; }
    uint64_t GetFileStart() const { return m_fileStart; }
    const PlayInfo& GetPlayInfo() const { return m_info; }
    CAVFile* GetFile() { return m_file.get(); }
    CDraw& GetDraw() { return m_draw; }

    int SetVolume(int volume);
    // Tests: called by every channel thread before each of its turns, outside the channel
    // lock, with the channel's index, so a test can hold a channel between the decoding of a
    // picture and its presentation. Null: none.
    using TurnHook = void (*)(int channel);
    static void SetTurnHookForTesting(TurnHook hook) { s_turnHook.store(hook); }
    // 1 written, 0 not.
    int CaptureBMP(const char* path);
    int CaptureJPEG(const char* path);
    void SetSplitScreenSound(int value) { m_splitScreenSound.store(value); }
    int GetSplitScreenSound() const { return m_splitScreenSound.load(); }

    // The engine-wide watermark display switch.
    static void SetWaterMarkDisplay(int on) { s_waterMarkDisplay.store(on ? 1 : 0); }

private:
    // The channel lock taken on a caller's thread: a channel thread decoding a batch of
    // pictures sees the caller wait and lets go after the picture at hand.
    class CCallerLock {
    public:
        explicit CCallerLock(CPlayer* player);
        ~CCallerLock();
        CCallerLock(const CCallerLock&) = delete;
        CCallerLock& operator=(const CCallerLock&) = delete;

    private:
        CPlayer* m_player;
    };

    static uint32_t ThreadProc(void* user);
    // False when no thread ran.
    bool StopThread();
    // How many pictures forward play decodes at a time: the player's memory for pictures
    // decoded ahead, shared out among its channels, over the size of one picture.
    int DecodeBatch();
    // Decodes the next batch of pictures from the ring; stops early for a waiting caller, a
    // stop, or a picture that falls due meanwhile.
    void DecodeAhead();
    uint32_t ThreadMain();
    // One turn of the channel thread, under the channel lock: nothing while the channel
    // stands still, the next pictures decoded ahead at its end, and a channel behind the clock
    // catches up within a time budget. `ownTurn` false: the caller's catch-up at a standing
    // clock, which decodes nothing ahead and runs to the picture due.
    void Step(bool ownTurn = true);
    // Paused: shows what is due at the stopped clock now, on the caller's thread, so the
    // picture on the screen stays as it is once the pause is in force.
    void ShowDueAtPause();
    void CreateDecoders(int videoCoding);
    static void DecodeEntry(unsigned char* y, int yPitch, unsigned char* u, unsigned char* v,
                            int uvPitch, int width, int height, uint32_t timeLow, uint32_t timeHigh,
                            int reserved, void* user);
    void InstallDecodeEntry();

    // Reading. ReadFrames takes `count` frames (see the .cpp for which count); false at the
    // end of the file.
    bool ReadFrames(int count, bool waitKeyFrame, bool keyOnly);
    bool ReadUntil(bool keyOnly, bool videoOnly);
    bool StepBackKeyFrame();
    // Queues the key frame before `before` found by a seek; false when there is none.
    bool StepBackBySeek(uint64_t before);
    // Shows the picture before the one shown, decoded from the key frame before it; 1 (and
    // nothing changes) when there is none.
    int StepBackOnePicture();
    // Decoding starts again at the key frame at or before `shownTime` and goes on without
    // showing anything up to the picture at that time.
    void DecodeQuietlyUpTo(uint64_t shownTime);
    bool ReadOne(AVFrameRecord* frame, AVFrameRecord* request, int32_t marker);
    // The reader placed for `time`, with empty rings: at the key frame at or before it, or
    // at the recording's start when that comes later (false then). A reader whose seek
    // fails starts over at its beginning rather than staying where it stood.
    bool PlaceReader(uint64_t time);
    // Reads on without queuing: true when the file ends before a video frame later than
    // `time`.
    bool EndsBefore(uint64_t time);
    // In forward play, whether the next picture (or video frame) lies ahead of the clock.
    bool IsAheadOfClock(uint64_t clock, int frameMode);
    // Whether the clock may start at `clock` as far as this channel goes: the picture at the
    // clock (or the next one) is decoded, the recording starts later, or it has ended.
    bool IsReadyAt(uint64_t clock, bool keyOnly, int frameMode);
    // A picture or video frame passed over because the running clock left it behind.
    void CountSkipped(uint64_t count);
    bool EnsureFrameBuffer(uint32_t size);
    void InputFrame(const AVFrameRecord& record);
    void QueueVideo(const FrameHeader& header, const uint8_t* data);
    void QueueAudio(const FrameHeader& header, const uint8_t* data);

    // Presenting. Compressed frames go from the video ring to the decoder in decode order;
    // the decoder gives pictures in display order after its own delay, each with its
    // presentation time, and a picture is shown when the clock reaches that time.
    bool IsDueAt(uint64_t time, uint64_t clock, int frameMode) const;
    // Feeds the next video frame of the ring to the decoder (information blocks met on the
    // way wait for their time); false when the ring holds no video frame. `keyOnly` skips
    // other frames and has each key frame's picture come out at once.
    bool FeedNext(bool keyOnly);
    // Feeds frames until the decoder holds `count` pictures: from the ring, then (with
    // `readMore`) from the file; at the end of the file the decoder is drained.
    bool ObtainPictures(int count, bool readMore, bool keyOnly);
    bool HasPictures() const;
    // Presents the decoder's next picture after the information blocks up to its time;
    // nonzero when it was shown.
    int ShowPicture();
    // Decoded but not shown (a late picture).
    void DropPicture();
    void KeepInfo(const FrameHeader& header);
    void DeliverInfoUpTo(uint64_t time);
    void CheckWaterMark(const FrameHeader& header);
    // After a key frame was shown on its own: decodes again from that key frame up to the
    // picture shown, so the next picture can follow. False when nothing needed doing.
    bool ResumeAfterShown();
    bool PopVideo(FrameHeader* header);
    // Drops what lies before the newest key frame that is already due (keeping its
    // information blocks) and starts decoding again there, so a channel that fell behind
    // catches up at once and shows no picture decoded against a skipped one.
    // `count`: the frames passed over count as skipped (the clock runs).
    void SkipToDueKeyFrame(uint64_t clock, bool count);
    bool IsBehind(uint64_t clock);
    bool HasQueuedVideo();
    void ClearQueueMarks();

    void ReopenSound(int sampleRate, int channels);
    // Starts the sound output at normal speed; one that cannot start (no sound device) leaves
    // the sound unheard.
    void PlayWave();
    void StopWave();
    uint32_t Now() const;

    CMulPlay* m_owner = nullptr;
    int m_index = 0;

    CThreadBase m_thread;
    CMutexLock m_lock;
    // Callers of other threads waiting for m_lock.
    std::atomic<int> m_callersWaiting{0};
    CFrameBuffer m_videoRing;
    CFrameBuffer m_audioRing;
    std::vector<uint8_t> m_frameBuffer;

    std::unique_ptr<CAVFile> m_file;
    PlayInfo m_info{};
    uint64_t m_fileStart = 0;
    uint64_t m_frameIntervalUs = 40000;
    uint64_t m_earlyUs = EarlyUs(40000);
    int m_mp4 = 0;
    int m_waterMarkFlag = 0;
    const char* m_waterMarkText = nullptr;  // the verdict last shown, null before the first

    CDraw m_draw;
    std::unique_ptr<CVDECH264> m_video;
    // The audio decoder the sound output uses (null for raw PCM or until the first frame
    // chooses one); replaced on the sound device's thread, so guarded by its own lock,
    // which is never held while calling the sound output.
    CMutexLock m_audioLock;
    std::unique_ptr<CADEC> m_audioDecoder;
    CAudioFormatWatch* m_formatWatch = nullptr;  // inside m_audioDecoder when AAC
    int m_audioType = 0;
    int m_audioSubType = 0;
    int m_rawPcm = 0;
    AVWaveFormat m_waveFormat{};
    int m_waveFrameBytes = 0;

    std::atomic<int> m_atEnd{0};
    std::atomic<int> m_shown{0};
    std::atomic<int> m_soundOn{0};
    // The sound output runs and empties the audio ring.
    std::atomic<bool> m_wavePlaying{false};
    std::atomic<bool> m_hasShown{false};
    std::atomic<uint64_t> m_lastShownTime{0};
    std::atomic<uint32_t> m_lastActivity{0};
    std::atomic<int> m_splitScreenSound{0};
    std::atomic<uint64_t> m_picturesShown{0};
    std::atomic<uint64_t> m_picturesSkipped{0};
    // Paused, with what was due at the stopped clock shown: the channel's thread presents
    // nothing until play goes on (or the caller seeks or starts it again); it only repaints.
    std::atomic<bool> m_still{false};
    std::atomic<uint64_t> m_playShown{0};
    std::atomic<uint64_t> m_playSkipped{0};
    std::atomic<uint32_t> m_readyWait{0};

    // Times of the key frames in the video ring, oldest first, and the newest video frame
    // queued; kept under the channel lock with the ring.
    std::deque<uint64_t> m_queuedKeys;
    uint64_t m_newestQueuedVideo = 0;
    bool m_anyQueuedVideo = false;
    // A video frame was lost on a full ring: frames up to the next key frame are not queued.
    bool m_needKeyFrame = false;
    // Information blocks taken from the ring ahead of the pictures, delivered at their time.
    struct PendingInfo {
        uint64_t time = 0;
        std::vector<uint8_t> data;
    };
    std::deque<PendingInfo> m_pendingInfo;
    // The channel decoded key frames only at its last turn.
    bool m_lastKeyOnly = false;

    CMutexLock m_decLock;
    AVPLAY_DecCallBack m_decCallBack = nullptr;
    void* m_decUser = nullptr;

    // Last: destroyed first, so no refill outlives the rings and decoder it reads.
    CWave m_wave;

    static std::atomic<int> s_waterMarkDisplay;
    static std::atomic<TurnHook> s_turnHook;
};
