// The engine's exported functions for its life cycle, plug-ins, searches and players. The
// conversion and GPS-data separation exports live in their own files.

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AVFileEntity.h"
#include "AVFileMgr.h"
#include "AVPlay.h"
#include "EngineHandles.h"
#include "ExportHooks.h"
#include "ExportSupport.h"
#include "LogWriter.h"
#include "MulPlay.h"
#include "Player.h"
#include "VDEC.h"

namespace {

using Kind = CEngineHandles::Kind;

std::shared_ptr<CMulPlay> FindPlayer(AVPLAY_HANDLE handle) {
    // The lookup checks the kind, so a converter's or a separation's handle is treated as unknown
    // here.
    return CEngineHandles::Instance().Get<CMulPlay>(handle, Kind::kPlayer);
}

// Runs `body` with the player of a handle; 1 for an unknown handle.
template <class F>
int32_t WithPlayer(AVPLAY_HANDLE handle, F&& body) {
    return ExportGuard([&]() -> int32_t {
        // The shared pointer keeps the player alive for the whole call, even if AVPLAY_CloseFile
        // removes the handle on another thread meanwhile.
        std::shared_ptr<CMulPlay> player = FindPlayer(handle);
        if (!player)
            return AVPLAY_FAIL;
        return body(*player);
    });
}

// Runs `body` with a channel's draw window; 1 for an unknown handle or an empty channel.
template <class F>
int32_t WithDraw(AVPLAY_HANDLE handle, int32_t channel, F&& body) {
    return WithPlayer(handle, [&](CMulPlay& player) {
        // The channel number is checked by WithChannel; `body` runs only for a channel that exists
        // and has a player.
        return player.WithChannel(channel, [&](CPlayer& p) { return body(p.GetDraw()); });
    });
}

// The engine's log writer carries the library's name from the moment it is loaded.
__attribute__((constructor)) void OnLoad() {
    // Runs when the library is loaded, before any export can be called, so every log line carries
    // the name.
    CLogWriter::GetInstance()->SetModuleName("libvelarn");
}

__attribute__((destructor)) void OnUnload() {
    // Runs when the library is unloaded, after the last export has returned.
    CLogWriter::ReleaseInstance();
}

}  // namespace

// Until the conversion and separation exports are linked in, no such object can be open.
__attribute__((weak)) void CloseOpenConverters() {}
// A strong definition in another linked file, such as CloseOpenConverters in AVPlayConvert.cpp,
// replaces these empty ones at link time. AVPLAY_UnInitialize can therefore call them in every
// build.
__attribute__((weak)) void CloseOpenSeparations() {}

// Life cycle and engine-wide settings ----------------------------------------------------

AVPLAY_API int32_t AVPLAY_Initialize(void) {
    // Plug-ins are loaded before the display library is readied; the body reports success whatever
    // either one does.
    return ExportGuard([] {
        CAVFileMgr::GetInstance()->LoadPlugins();
        _AVSHOW_Initialize();
        return AVPLAY_OK;
    });
}

// The order matters: players, converters and separations are closed first, and only then is the
// plug-in manager released. This keeps any open recording from using a plug-in after it has been
// unloaded.
AVPLAY_API int32_t AVPLAY_UnInitialize(void) {
    return ExportGuard([] {
        // Nothing may keep a recording of a plug-in that is about to go.
        for (auto& player : CEngineHandles::Instance().RemoveAll<CMulPlay>(Kind::kPlayer))
            player->Close();
        CloseOpenConverters();
        CloseOpenSeparations();
        CAVFileMgr::ReleaseInstance();
        return AVPLAY_OK;
    });
}

// Accepts and drops the value, so callers of the old interface keep working.
AVPLAY_API int32_t AVPLAY_SetDDrawParam(int32_t) {
    return AVPLAY_OK;
}

// An engine-wide setting, not a per-handle one; it needs no handle and cannot fail.
AVPLAY_API int32_t AVPLAY_SetVideoParam(int32_t value) {
    CPlayer::SetWaterMarkDisplay(value);
    return AVPLAY_OK;
}

// Read when a decoder is made, so decoders that already exist keep their mode.
AVPLAY_API int32_t AVPLAY_SetDxva2Mode(int32_t value) {
    CVDEC::SetDxva2Switch(value);
    return AVPLAY_OK;
}

// Stored once for every player; any player's size message uses the function set last.
AVPLAY_API int32_t AVPLAY_SetPostMessage(AVPLAY_PostMessageFunc post) {
    CMulPlay::SetPostMessage(post);
    return AVPLAY_OK;
}

// Files, folders and searches ------------------------------------------------------------

AVPLAY_API int32_t AVPLAY_CheckFileName(const char* path, char* key) {
    // A null path or key is refused before the plug-in manager is reached.
    if (!path || !key)
        return AVPLAY_FAIL;
    return ExportGuard([&] { return CAVFileMgr::GetInstance()->CheckFileName(path, key); });
}

AVPLAY_API int32_t AVPLAY_CheckFolder(const char* folder, const PasswordEntry* passwords,
                                      int32_t passwordCount, int32_t flag, char* key,
                                      TerminalInfo* terminal, AVIOName* ioName) {
    if (!folder || !key)
        return AVPLAY_FAIL;
    return ExportGuard([&] {
        // The terminal and IO-name records are optional to the caller. These zeroed scratch
        // records let the manager always write somewhere, and what it writes into them is dropped.
        TerminalInfo terminalRoom{};
        AVIOName ioNameRoom{};
        return CAVFileMgr::GetInstance()->CheckFolder(folder, passwords, passwordCount, flag, key,
                                                      terminal ? terminal : &terminalRoom,
                                                      ioName ? ioName : &ioNameRoom);
    });
}

AVPLAY_API int32_t AVPLAY_SearchDay(const char* folder, const char* key, void* user,
                                    AVFILE_SearchDayCallBack callback) {
    // Each search needs a folder, a key and a callback; the user pointer may be null.
    if (!folder || !key || !callback)
        return AVPLAY_FAIL;
    return ExportGuard(
        [&] { return CAVFileMgr::GetInstance()->SearchDay(folder, key, user, callback); });
}

AVPLAY_API int32_t AVPLAY_SearchFile(const char* folder, const char* key, void* user,
                                     AVFILE_SearchFileCallBack callback) {
    if (!folder || !key || !callback)
        return AVPLAY_FAIL;
    return ExportGuard(
        [&] { return CAVFileMgr::GetInstance()->SearchFile(folder, key, user, callback); });
}

AVPLAY_API int32_t AVPLAY_SearchAlarmFile(int32_t alarmMask, const char* folder, const char* key,
                                          void* user, AVFILE_SearchFileCallBack callback) {
    if (!folder || !key || !callback)
        return AVPLAY_FAIL;
    return ExportGuard([&] {
        return CAVFileMgr::GetInstance()->SearchAlarmFile(alarmMask, folder, key, user, callback);
    });
}

AVPLAY_API int32_t AVPLAY_SetSearchCancel(AVFILE_SearchCancelCallBack check, void* user) {
    // The check belongs to the calling thread only, so searches on other threads are not affected.
    CAVFileEntity::SetThreadSearchCancel(check, user);
    return AVPLAY_OK;
}

AVPLAY_API int32_t AVPLAY_SearchEvent(const char* folder, const char* key, void* user,
                                      AVFILE_SearchEventCallBack callback) {
    if (!folder || !key || !callback)
        return AVPLAY_FAIL;
    return ExportGuard(
        [&] { return CAVFileMgr::GetInstance()->SearchEvent(folder, key, user, callback); });
}

AVPLAY_API int32_t AVPLAY_CopyFile(const char* key, const char* source, const char* destination,
                                   int32_t failIfExists) {
    // Every path and the key must be given; failIfExists goes to the plug-in manager unchanged.
    if (!key || !source || !destination)
        return AVPLAY_FAIL;
    return ExportGuard([&] {
        return CAVFileMgr::GetInstance()->CopyFile(key, source, destination, failIfExists);
    });
}

// Players --------------------------------------------------------------------------------

AVPLAY_API int32_t AVPLAY_OpenFile(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                                   const int32_t* channels, const uint32_t* windows, int32_t count,
                                   const PasswordEntry* passwords, int32_t passwordCount,
                                   int32_t flag, AVPLAY_HANDLE* handle) {
    // Window ids are required here, unlike for a conversion, because each channel draws into one.
    if (!paths || !channels || !windows || !handle || count <= 0 || count > AVPLAY_MAX_CHANNELS)
        return AVPLAY_FAIL;
    // A null array or a negative count becomes no passwords, so Open never reads an array that is
    // not there.
    if (!passwords || passwordCount < 0)
        passwordCount = 0;
    return ExportGuard([&]() -> int32_t {
        auto player = std::make_shared<CMulPlay>();
        const int code =
            player->Open(key, paths, channels, windows, count, passwords, passwordCount, flag);
        // Open's code goes back unchanged (1 unreadable, 2 password needed), *handle is left
        // alone, and the player is dropped.
        if (code != 0)
            return code;
        *handle = CEngineHandles::Instance().Add(Kind::kPlayer, std::move(player));
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_OpenFileEx(const char* key, const char* paths, const char* channels,
                                     const char* windows, int32_t count, AVPLAY_HANDLE* handle) {
    // The count must be from 1 to AVPLAY_MAX_CHANNELS before any text is split.
    if (!key || !paths || !channels || !windows || !handle || count <= 0 ||
        count > AVPLAY_MAX_CHANNELS)
        return AVPLAY_FAIL;
    return ExportGuard([&]() -> int32_t {
        std::vector<std::array<char, AVPLAY_PATH_SIZE>> slots;
        std::vector<int32_t> numbers;
        std::vector<uint32_t> ids;
        // Each text must give at least `count` pieces that fit; the first failure refuses the
        // whole open.
        if (!ExportPathSlots(paths, count, &slots) || !ExportNumbers(channels, count, &numbers) ||
            !ExportWindowIds(windows, count, &ids))
            return AVPLAY_FAIL;
        // The texts carry no passwords, so none are passed and the flag is 0.
        return AVPLAY_OpenFile(key, reinterpret_cast<const char(*)[AVPLAY_PATH_SIZE]>(slots.data()),
                               numbers.data(), ids.data(), count, nullptr, 0, 0, handle);
    });
}

AVPLAY_API int32_t AVPLAY_CloseFile(AVPLAY_HANDLE handle) {
    return ExportGuard([&] {
        // Taken out of the table before it is closed, so any later call with this handle fails.
        // Calls already running keep their own shared pointer.
        std::shared_ptr<CMulPlay> player =
            CEngineHandles::Instance().Remove<CMulPlay>(handle, Kind::kPlayer);
        if (!player)
            return AVPLAY_FAIL;
        player->Close();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_Play(AVPLAY_HANDLE handle) {
    return WithPlayer(handle, [](CMulPlay& p) {
        p.Play();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_Stop(AVPLAY_HANDLE handle) {
    return WithPlayer(handle, [](CMulPlay& p) {
        p.Stop();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_Pause(AVPLAY_HANDLE handle, int32_t pause) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.Pause(pause);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_IsPause(AVPLAY_HANDLE handle) {
    // Runs outside ExportGuard and gives 0, not AVPLAY_FAIL, for an unknown handle, so it can be
    // read the same way whether or not the handle is open.
    std::shared_ptr<CMulPlay> player = FindPlayer(handle);
    return player ? player->IsPaused() : 0;
}

AVPLAY_API int32_t AVPLAY_PlayOneByOne(int32_t value) {
    // Needs no handle and changes nothing: 0 gives 1, and any other value gives 0.
    return value == 0 ? 1 : 0;
}

AVPLAY_API int32_t AVPLAY_PlayOneFrame(AVPLAY_HANDLE handle, int32_t backward, int32_t keyOnly) {
    // The step's own result goes back, 0 when some channel showed a frame, so this is one of the
    // few player calls that can fail with a valid handle.
    return WithPlayer(handle, [&](CMulPlay& p) { return p.PlayOneFrame(backward, keyOnly); });
}

AVPLAY_API int32_t AVPLAY_PlayFirstFrame(AVPLAY_HANDLE handle) {
    return WithPlayer(handle, [](CMulPlay& p) {
        p.PlayFirstFrame();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetPlayRate(AVPLAY_HANDLE handle, int32_t rate) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetPlayRate(rate);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetMinPlayRate(AVPLAY_HANDLE handle, int32_t rate) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetMinPlayRate(rate);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetFrameMode(AVPLAY_HANDLE handle, int32_t mode) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetFrameMode(mode);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetPlayMode(AVPLAY_HANDLE handle, int32_t channel, int32_t mode) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetPlayMode(channel, mode);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_ReadInfoFrame(AVPLAY_HANDLE handle) {
    return WithPlayer(handle, [](CMulPlay& p) { return p.ReadInfoFrame(); });
}

AVPLAY_API int32_t AVPLAY_GetPlayTime(AVPLAY_HANDLE handle, int32_t* milliseconds) {
    // A null out pointer fails before the lookup, so *milliseconds is never touched then.
    if (!milliseconds)
        return AVPLAY_FAIL;
    return WithPlayer(handle, [&](CMulPlay& p) {
        *milliseconds = p.GetPlayTime();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetPlayTime(AVPLAY_HANDLE handle, int32_t milliseconds) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetPlayTime(milliseconds);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_GetFileInfo(AVPLAY_HANDLE handle, PlayInfo* info) {
    return WithPlayer(handle, [&](CMulPlay& p) { return p.GetFileInfo(info); });
}

AVPLAY_API int32_t AVPLAY_GetFileInfoEx(AVPLAY_HANDLE handle, char* text) {
    if (!text)
        return AVPLAY_FAIL;
    return WithPlayer(handle, [&](CMulPlay& p) {
        // Zeroed first, so a field that GetFileInfo leaves unset prints as 0. A failed GetFileInfo
        // returns 1 and leaves `text` untouched.
        PlayInfo info{};
        if (p.GetFileInfo(&info) != 0)
            return AVPLAY_FAIL;
        char line[AVPLAY_FILEINFOEX_SIZE];
        // snprintf stops at 127 characters plus the NUL, so the line can never exceed
        // AVPLAY_FILEINFOEX_SIZE. For example, a 60000 ms recording on channel 1 with no event
        // flags ends in ",60000,1,0," and then the first and last frame times.
        std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u,%d,%d,%d,%llu,%llu",
                      info.start.wYear, info.start.wMonth, info.start.wDay, info.start.wHour,
                      info.start.wMinute, info.start.wSecond, info.durationMs, info.channel,
                      info.eventFlags, static_cast<unsigned long long>(info.firstFrameTime),
                      static_cast<unsigned long long>(info.lastFrameTime));
        // Copies the length plus one byte, at most 128, so only as much of the caller's buffer is
        // written as the line needs.
        std::memcpy(text, line, std::strlen(line) + 1);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_GetTerminalInfo(AVPLAY_HANDLE handle, TerminalInfo* terminal) {
    return WithPlayer(handle, [&](CMulPlay& p) { return p.GetTerminalInfo(terminal); });
}

AVPLAY_API int32_t AVPLAY_GetIOName(AVPLAY_HANDLE handle, AVIOName* ioName) {
    return WithPlayer(handle, [&](CMulPlay& p) { return p.GetIOName(ioName); });
}

AVPLAY_API int32_t AVPLAY_ReadFirstGPSInfo(AVPLAY_HANDLE handle, int32_t channel,
                                           int32_t frameLimit, GpsInfo* gps) {
    if (!gps)
        return AVPLAY_FAIL;
    return WithPlayer(handle,
                      [&](CMulPlay& p) { return p.ReadFirstGpsInfo(channel, frameLimit, gps); });
}

AVPLAY_API int32_t AVPLAY_GetVideoSize(AVPLAY_HANDLE handle, int32_t channel, int32_t* width,
                                       int32_t* height) {
    // The player returns 1 without writing the size for a channel out of range, an empty channel
    // or a size not known yet.
    return WithPlayer(handle, [&](CMulPlay& p) { return p.GetVideoSize(channel, width, height); });
}

AVPLAY_API int32_t AVPLAY_SetMsgInitDraw(AVPLAY_HANDLE handle, uintptr_t window, uint32_t message) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetMsgInitDraw(window, message);
        return AVPLAY_OK;
    });
}

// Drawing --------------------------------------------------------------------------------

AVPLAY_API int32_t AVPLAY_AdjustedWnd(AVPLAY_HANDLE handle) {
    return WithPlayer(handle, [](CMulPlay& p) {
        // Applies to every channel that has a player; it returns 0 whatever each window does.
        p.ForEachChannel([](CPlayer& c) { c.GetDraw().AdjustedWnd(); });
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_ShowOSDText(AVPLAY_HANDLE handle, int32_t channel, int32_t slot,
                                      const char* text, int32_t x, int32_t y, int32_t fromBottom,
                                      uint32_t colour) {
    // Channel -1 sends the same text to every channel, drops each channel's result and returns 0.
    if (channel == -1) {
        return WithPlayer(handle, [&](CMulPlay& p) {
            p.ForEachChannel(
                [&](CPlayer& c) { c.GetDraw().SetOSDText(slot, text, x, y, fromBottom, colour); });
            return AVPLAY_OK;
        });
    }
    return WithDraw(handle, channel,
                    [&](CDraw& d) { return d.SetOSDText(slot, text, x, y, fromBottom, colour); });
}

AVPLAY_API int32_t AVPLAY_SetPlayRect(AVPLAY_HANDLE handle, int32_t channel,
                                      const AVShowRect* rect) {
    return WithDraw(handle, channel, [&](CDraw& d) {
        d.SetPlayRect(rect);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetMirrorMode(AVPLAY_HANDLE handle, int32_t channel, int32_t mode) {
    return WithDraw(handle, channel, [&](CDraw& d) {
        d.SetMirrorMode(mode);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetZoom(AVPLAY_HANDLE handle, int32_t channel, int32_t x, int32_t y,
                                  int32_t level) {
    return WithDraw(handle, channel, [&](CDraw& d) { return d.SetZoom(x, y, level); });
}

AVPLAY_API int32_t AVPLAY_SetMosaics(AVPLAY_HANDLE handle, int32_t channel, int32_t left,
                                     int32_t top, int32_t right, int32_t bottom) {
    return WithDraw(handle, channel, [&](CDraw& d) {
        // The four edges are put together into one rectangle, in left, top, right, bottom order.
        return d.SetMosaics(AVShowRect{left, top, right, bottom});
    });
}

AVPLAY_API int32_t AVPLAY_SetRClickPt(AVPLAY_HANDLE handle, int32_t channel, int32_t x, int32_t y) {
    return WithDraw(handle, channel, [&](CDraw& d) { return d.SetRClickPt(x, y); });
}

AVPLAY_API int32_t AVPLAY_UpdateMosaics(AVPLAY_HANDLE handle, int32_t channel, int32_t add) {
    return WithDraw(handle, channel, [&](CDraw& d) { return d.UpdateMosaics(add); });
}

AVPLAY_API int32_t AVPLAY_SetOffsetStart(AVPLAY_HANDLE handle, int32_t channel, int32_t pressed,
                                         int32_t x, int32_t y) {
    return WithDraw(handle, channel, [&](CDraw& d) { return d.SetOffsetStart(pressed, x, y); });
}

AVPLAY_API int32_t AVPLAY_SetOffsetEnd(AVPLAY_HANDLE handle, int32_t channel, int32_t x,
                                       int32_t y) {
    return WithDraw(handle, channel, [&](CDraw& d) { return d.SetOffsetEnd(x, y); });
}

AVPLAY_API int32_t AVPLAY_SplitScreen(AVPLAY_HANDLE handle, int32_t channel, int32_t value) {
    return WithDraw(handle, channel, [&](CDraw& d) { return d.SplitScreen(value); });
}

AVPLAY_API int32_t AVPLAY_SetDisplayCallBack(AVPLAY_HANDLE handle, void* user,
                                             DWDisplayCB callback) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.ForEachChannel([&](CPlayer& c) { c.GetDraw().SetDisplayCB(user, callback); });
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_CaptureBMP(AVPLAY_HANDLE handle, int32_t channel, const char* path) {
    // A null or empty path is refused before the handle is looked up.
    if (!path || !*path)
        return AVPLAY_FAIL;
    return WithPlayer(handle, [&](CMulPlay& p) {
        // The capture's true or false becomes 0 or 1; a missing channel gives 1 through
        // WithChannel.
        return p.WithChannel(
            channel, [&](CPlayer& c) { return c.CaptureBMP(path) ? AVPLAY_OK : AVPLAY_FAIL; });
    });
}

AVPLAY_API int32_t AVPLAY_CaptureJPEG(AVPLAY_HANDLE handle, int32_t channel, const char* path) {
    if (!path || !*path)
        return AVPLAY_FAIL;
    return WithPlayer(handle, [&](CMulPlay& p) {
        return p.WithChannel(
            channel, [&](CPlayer& c) { return c.CaptureJPEG(path) ? AVPLAY_OK : AVPLAY_FAIL; });
    });
}

// Sound and callbacks --------------------------------------------------------------------

AVPLAY_API int32_t AVPLAY_PlaySound(AVPLAY_HANDLE handle, int32_t channel) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.PlaySound(channel);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_StopSound(AVPLAY_HANDLE handle) {
    return WithPlayer(handle, [](CMulPlay& p) {
        p.StopSound();
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetVolume(AVPLAY_HANDLE handle, int32_t volume) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        p.SetVolume(volume);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetSplitScreenSound(AVPLAY_HANDLE handle, int32_t channel,
                                              int32_t value) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        return p.WithChannel(channel, [&](CPlayer& c) {
            // A value outside 0 to 4 is dropped, but the call still returns 0 as long as the
            // channel exists.
            if (value >= 0 && value <= 4)
                c.SetSplitScreenSound(value);
            return AVPLAY_OK;
        });
    });
}

AVPLAY_API int32_t AVPLAY_SetBFrameCallBack(AVPLAY_HANDLE handle, void* user,
                                            AVPLAY_BFrameCallBack callback) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        // Stored by the player and used by every channel from now on; the callback then runs on
        // the threads the header names.
        p.SetBFrameCallBack(user, callback);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetEndCallBack(AVPLAY_HANDLE handle, void* user,
                                         AVPLAY_EndCallBack callback) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        // The callback comes from the player's synchronisation thread once every channel has
        // finished.
        p.SetEndCallBack(user, callback);
        return AVPLAY_OK;
    });
}

AVPLAY_API int32_t AVPLAY_SetDecCallBack(AVPLAY_HANDLE handle, void* user,
                                         AVPLAY_DecCallBack callback) {
    return WithPlayer(handle, [&](CMulPlay& p) {
        // Each decoded picture reaches this callback on the thread that presented it.
        p.SetDecCallBack(user, callback);
        return AVPLAY_OK;
    });
}
