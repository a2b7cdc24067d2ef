#pragma once

// CAVPlayer: the program's only gate to an engine player. It owns one engine play handle for
// one file group (the channel files of one recording), turns each playback action into the
// matching AVPLAY_* call and remembers the play states the views ask about, so the views
// never query the engine for them.
//
// Every operation first tests the handle: with nothing open it calls nothing and returns
// false (or 0). A boolean result is the engine's: true when the engine returned 0. Records
// the caller hands in for filling are zeroed first.
//
// Threads: one CAVPlayer is used by one thread. A player made with kPromptForPassword is the
// video view's and lives on the UI thread: it hands the engine the saved passwords of the
// settings and, when the engine asks for a password, shows the password prompt and tries
// again. One made with kNoPrompt (preview pictures, workers) never prompts and never touches
// the settings: it hands the engine the passwords given to SetPasswords (a copy its creator
// took on the UI thread), and Open returns 2 when they do not serve. The engine's callbacks
// registered here run on engine threads; their user value is a message receiver id
// (PrivateMessages.h), never a pointer, so that a callback never reaches into a window that is
// gone.
//
// The first CAVPlayer made installs PostEngineMessage as the engine's post function
// (AVPLAY_SetPostMessage): the window value of SetMsgInitDraw is a receiver id too.

#include <QString>
#include <cstdint>
#include <vector>

#include "AVPlay.h"

class CAVPlayer {
public:
    enum PromptMode { kNoPrompt = 0, kPromptForPassword = 1 };
    // Capture kinds.
    enum { kCaptureBmp = 0, kCaptureJpeg = 1, kCaptureBoth = 2 };

    explicit CAVPlayer(PromptMode mode = kNoPrompt);
    virtual ~CAVPlayer();
    CAVPlayer(const CAVPlayer&) = delete;
    CAVPlayer& operator=(const CAVPlayer&) = delete;

    // The plug-in name (a block of AVPLAY_KEY_SIZE bytes at most, read up to its terminator)
    // of the plug-in that accepted the folder.
    void SetPluginName(const char* block);
    // The name block handed in last (terminated, AVPLAY_KEY_SIZE bytes).
    const char* GetPluginName() const { return m_pluginName; }

    // The passwords a kNoPrompt player hands the engine (copied).
    void SetPasswords(const PasswordEntry* entries, int count);

    // Opens the file group: its channel paths, `count` channel numbers and window ids (X11
    // Window ids of the picture windows, in channel order). Closes what was open first. The
    // engine's result: 0 open, 2 password still missing (also after a cancelled prompt), any
    // other a failure. A password typed into the prompt goes to the engine beside the saved
    // ones; it is saved only when the engine accepted it and "remember" was ticked. With
    // [PASSWORD] SAVE 0 the saved list holds only an empty entry after every open.
    int Open(const FileGroupRecord& group, const int32_t* channels, const uint32_t* windows,
             int count, int flag);
    void Close();

    bool Play();
    bool Pause(int pause);
    bool Stop();
    bool IsOpen() const { return m_handle != 0; }
    AVPLAY_HANDLE Handle() const { return m_handle; }
    int IsPlaying() const { return m_playing; }
    int IsPaused() const { return m_paused; }

    // Rate steps from AVPLAY_MIN_RATE_STEP to AVPLAY_MAX_RATE_STEP; one past either end
    // returns to normal speed. The step is kept when the engine took it, and survives Stop,
    // Close and the next Open.
    bool Faster();
    bool Slower();
    bool SetPlayRate(int step);
    int GetPlayRate() const { return m_rateStep; }

    bool SetPlayTime(int milliseconds);
    // Milliseconds from the start of the file group; 0 when it cannot be read.
    int GetPlayTime() const;
    // The duration in milliseconds; 0 when it cannot be read.
    int GetDuration() const;
    bool GetFileInfo(PlayInfo* info) const;
    bool GetTerminalInfo(TerminalInfo* terminal) const;

    // Plays one channel's sound (stopping another channel's first) and makes it the channel
    // whose reads ask for sound. Sound counts as on only when the engine played it.
    bool PlaySound(int channel);
    bool StopSound();
    bool IsSoundOff() const { return m_handle != 0 && m_soundOn == 0; }
    int GetSoundChannel() const { return m_soundChannel; }
    bool SetVolume(int volume);
    int GetVolume() const { return m_volume; }
    bool SetPlayMode(int channel);
    bool SetMinPlayRate(int rate);

    // Kind 0: BMP at `path`; 1: JPEG at `path`; 2: JPEG at path + ".jpg" and BMP at
    // path + ".bmp", true only when both were written. Another kind, or a path that (with its
    // suffix) does not fit AVPLAY_PATH_SIZE, fails without a call.
    bool Capture(int channel, const char* path, int kind);
    bool Capture(int channel, const QString& path, int kind);

    bool PlayFirstFrame();
    bool PlayOneFrame(int backward, int keyOnly);
    void AdjustedWnd();
    void SetMirrorMode(int channel, int mode);
    // The channel's first GPS fix within 500 frames.
    bool ReadFirstGPSInfo(int channel, GpsInfo* gps);
    // Channel -1: every channel. False for a null text.
    bool ShowOSDText(int channel, int line, const char* text, int left, int top, int position,
                     uint32_t colour);
    bool ShowOSDText(int channel, int line, const QString& text, int left, int top, int position,
                     uint32_t colour);

    // `user` is a message receiver id.
    bool SetDisplayCallBack(uintptr_t user, DWDisplayCB callback);
    bool SetBFrameCallBack(uintptr_t user, AVPLAY_BFrameCallBack callback);
    bool SetEndCallBack(uintptr_t user, AVPLAY_EndCallBack callback);
    // `window` is a receiver id; `message` a PrivateMessage value.
    bool SetMsgInitDraw(uintptr_t window, uint32_t message);
    // The outputs keep the caller's values when the engine does not know the size.
    bool GetVideoSize(int channel, int* width, int* height) const;
    // Null: the whole picture.
    bool SetPlayRect(int channel, const AVShowRect* rect);
    bool SetZoom(int channel, int x, int y, int percent);
    bool SetOffsetStart(int channel, int pressed, int x, int y);
    bool SetOffsetEnd(int channel, int x, int y);

private:
    void Reset();
    int OpenOnce(const FileGroupRecord& group, const int32_t* channels, const uint32_t* windows,
                 int count, int flag, const PasswordEntry* typed);

    char m_pluginName[AVPLAY_KEY_SIZE] = {};
    AVPLAY_HANDLE m_handle = 0;
    int m_channelCount = 0;
    int m_playing = 0;
    int m_paused = 0;
    int m_soundOn = 0;
    int m_volume = 0;
    int m_rateStep = 0;
    int m_soundChannel = -1;
    PromptMode m_promptMode;
    std::vector<PasswordEntry> m_passwords;
};
