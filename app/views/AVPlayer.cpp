/*
 * Wraps one engine play handle. Open builds a copied password table, chosen by the prompt mode,
 * and hands it with the channel paths to AVPLAY_OpenFile. It keeps the handle only when the engine
 * accepts the open, and wipes every copied password afterwards. The play, sound and picture
 * methods each test the handle and forward to the matching AVPLAY_* function, mostly reducing its
 * result to a boolean. Play, pause, sound, volume and rate step are cached in members. Reset
 * clears the play and sound flags on Stop and Close, while rate step and volume stay.
 */
#include "AVPlayer.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "AVPlayRates.h"
#include "PasswordPrompt.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "TextConvert.h"

namespace {

// Frames ReadFirstGPSInfo looks ahead at most.
constexpr int32_t kFirstGpsFrameLimit = 500;

// std::call_once installs the engine's post function once per process, even when the first players
// are made on several threads at once.
void InstallPostFunction() {
    static std::once_flag once;
    std::call_once(once, [] { AVPLAY_SetPostMessage(&PostEngineMessage); });
}

bool Ok(int32_t result) {
    return result == AVPLAY_OK;
}

// `path` + `suffix` into `out` (AVPLAY_PATH_SIZE bytes); false when it does not fit whole.
bool JoinPath(const char* path, const char* suffix, char* out) {
    const size_t a = std::strlen(path);
    const size_t b = std::strlen(suffix);
    // The sum must stay below the size so the terminator fits. A path of size − 4 characters with
    // ".jpg" is refused; one character shorter is accepted.
    if (a + b >= static_cast<size_t>(AVPLAY_PATH_SIZE))
        return false;
    std::memcpy(out, path, a);
    // Copying b + 1 bytes brings the suffix's terminator along, so the result ends there.
    std::memcpy(out + a, suffix, b + 1);
    return true;
}

}  // namespace

CAVPlayer::CAVPlayer(PromptMode mode) : m_promptMode(mode) {
    InstallPostFunction();
    Reset();
}

CAVPlayer::~CAVPlayer() {
    // Stop and Close return at once when nothing is open. The stored passwords are wiped before
    // the vector frees them.
    Stop();
    Close();
    for (PasswordEntry& entry : m_passwords)
        WipePassword(&entry);
}

void CAVPlayer::SetPasswords(const PasswordEntry* entries, int count) {
    // The old entries are wiped before clear. A null list or a count below 1 leaves none.
    for (PasswordEntry& entry : m_passwords)
        WipePassword(&entry);
    m_passwords.clear();
    if (entries && count > 0)
        m_passwords.assign(entries, entries + count);
}

void CAVPlayer::Reset() {
    // Rate step and volume are not touched, so they survive Stop and Close. A sound channel of -1
    // makes the next PlaySound treat any channel as a change.
    m_playing = 0;
    m_paused = 0;
    m_soundOn = 0;
    m_soundChannel = -1;
}

void CAVPlayer::SetPluginName(const char* block) {
    // The name up to its terminator, at most the block's size: a caller's name may be a
    // shorter text than a whole block.
    std::memset(m_pluginName, 0, sizeof m_pluginName);
    // Bounding by size − 1 keeps the last byte zero, so even a full block leaves a terminated
    // name.
    if (block)
        std::memcpy(m_pluginName, block, strnlen(block, sizeof m_pluginName - 1));
}

// Open ------------------------------------------------------------------------------------

int CAVPlayer::OpenOnce(const FileGroupRecord& group, const int32_t* channels,
                        const uint32_t* windows, int count, int flag, const PasswordEntry* typed) {
    // A count outside 1..AV_MAX_GROUP_FILES, or a missing array, fails before the settings are
    // read.
    if (count < 1 || count > AV_MAX_GROUP_FILES || !channels || !windows)
        return AVPLAY_FAIL;
    // This is a local copy, so the wiping below never touches the settings' list or m_passwords.
    std::vector<PasswordEntry> table;
    if (m_promptMode == kPromptForPassword) {
        const CSetting* setting = CSetting::Instance();
        const PasswordEntry* saved = setting->GetSavedPasswords();
        if (saved)
            table.assign(saved, saved + setting->GetSavedPasswordCount());
    } else {
        table = m_passwords;
    }
    // A typed password goes to the engine beside the saved ones until the engine took it.
    if (typed)
        table.push_back(*typed);
    AVPLAY_HANDLE handle = 0;
    // No plug-in named: the engine tries each.
    const char* key = m_pluginName[0] ? m_pluginName : nullptr;
    // An empty table reaches the engine as null with a count of 0.
    const int32_t result = AVPLAY_OpenFile(key, group.paths, channels, windows, count,
                                           table.empty() ? nullptr : table.data(),
                                           static_cast<int32_t>(table.size()), flag, &handle);
    // Every copy is wiped, whatever the result.
    for (PasswordEntry& entry : table)
        WipePassword(&entry);
    // Only an accepted open sets the handle and channel count. A failure leaves the player closed,
    // because Open closed it first.
    if (result == AVPLAY_OK) {
        m_handle = handle;
        m_channelCount = count;
    }
    return result;
}

int CAVPlayer::Open(const FileGroupRecord& group, const int32_t* channels, const uint32_t* windows,
                    int count, int flag) {
    // Closing first releases the previous group even when this open fails.
    Close();
    if (m_promptMode != kPromptForPassword)
        return OpenOnce(group, channels, windows, count, flag, nullptr);
    // Each try made through the prompt helper runs OpenOnce with the entry handed to it.
    return OpenWithPasswordPrompt([&](const PasswordEntry* typed) {
        return OpenOnce(group, channels, windows, count, flag, typed);
    });
}

void CAVPlayer::Close() {
    if (m_handle == 0)
        return;
    AVPLAY_CloseFile(m_handle);
    m_handle = 0;
    m_channelCount = 0;
    Reset();
}

// Play control ----------------------------------------------------------------------------

bool CAVPlayer::Play() {
    if (m_handle == 0 || !Ok(AVPLAY_Play(m_handle)))
        return false;
    m_playing = 1;
    m_paused = 0;
    return true;
}

bool CAVPlayer::Pause(int pause) {
    if (m_handle == 0 || !Ok(AVPLAY_Pause(m_handle, pause)))
        return false;
    // The cached flag changes only when the engine accepted the call.
    m_paused = pause;
    return true;
}

bool CAVPlayer::Stop() {
    if (m_handle == 0)
        return false;
    // The flags are reset even when the engine's stop fails.
    const bool ok = Ok(AVPLAY_Stop(m_handle));
    Reset();
    return ok;
}

bool CAVPlayer::SetPlayRate(int step) {
    if (m_handle == 0 || !Ok(AVPLAY_SetPlayRate(m_handle, step)))
        return false;
    m_rateStep = step;
    return true;
}

bool CAVPlayer::Faster() {
    // One past AVPLAY_MAX_RATE_STEP wraps to step 0, normal speed, instead of clamping. Slower
    // mirrors this at AVPLAY_MIN_RATE_STEP. A refused step leaves m_rateStep as it was.
    const int step = m_rateStep + 1 > AVPLAY_MAX_RATE_STEP ? 0 : m_rateStep + 1;
    return SetPlayRate(step);
}

bool CAVPlayer::Slower() {
    const int step = m_rateStep - 1 < AVPLAY_MIN_RATE_STEP ? 0 : m_rateStep - 1;
    return SetPlayRate(step);
}

bool CAVPlayer::SetPlayTime(int milliseconds) {
    return m_handle != 0 && Ok(AVPLAY_SetPlayTime(m_handle, milliseconds));
}

int CAVPlayer::GetPlayTime() const {
    int32_t ms = 0;
    if (m_handle == 0 || !Ok(AVPLAY_GetPlayTime(m_handle, &ms)))
        return 0;
    return ms;
}

int CAVPlayer::GetDuration() const {
    // A failed or closed read leaves the zeroed record, so the duration is 0. durationMs is
    // narrowed to int.
    PlayInfo info{};
    if (!GetFileInfo(&info))
        return 0;
    return static_cast<int>(info.durationMs);
}

bool CAVPlayer::GetFileInfo(PlayInfo* info) const {
    if (!info)
        return false;
    // The record is zeroed first, so after a failure the caller never reads stale fields.
    std::memset(info, 0, sizeof *info);
    return m_handle != 0 && Ok(AVPLAY_GetFileInfo(m_handle, info));
}

bool CAVPlayer::GetTerminalInfo(TerminalInfo* terminal) const {
    if (!terminal)
        return false;
    std::memset(terminal, 0, sizeof *terminal);
    return m_handle != 0 && Ok(AVPLAY_GetTerminalInfo(m_handle, terminal));
}

// Sound -----------------------------------------------------------------------------------

bool CAVPlayer::PlaySound(int channel) {
    if (m_handle == 0)
        return false;
    // A channel change stops the old sound first, even when the new channel then fails the range
    // check.
    if (channel != m_soundChannel) {
        m_soundChannel = channel;
        AVPLAY_StopSound(m_handle);
        m_soundOn = 0;
    }
    // The engine accepts any channel; one the group lacks plays nothing.
    const bool played =
        channel >= 0 && channel < m_channelCount && Ok(AVPLAY_PlaySound(m_handle, channel));
    // The play mode follows the requested channel whether or not its sound played.
    AVPLAY_SetPlayMode(m_handle, channel, 0);
    m_soundOn = played ? 1 : 0;
    return played;
}

bool CAVPlayer::StopSound() {
    if (m_handle == 0)
        return false;
    // Sound is marked off even when the engine's stop fails.
    const bool ok = Ok(AVPLAY_StopSound(m_handle));
    m_soundOn = 0;
    return ok;
}

bool CAVPlayer::SetVolume(int volume) {
    if (m_handle == 0 || !Ok(AVPLAY_SetVolume(m_handle, volume)))
        return false;
    m_volume = volume;
    return true;
}

bool CAVPlayer::SetPlayMode(int channel) {
    return m_handle != 0 && Ok(AVPLAY_SetPlayMode(m_handle, channel, 0));
}

bool CAVPlayer::SetMinPlayRate(int rate) {
    return m_handle != 0 && Ok(AVPLAY_SetMinPlayRate(m_handle, rate));
}

// Pictures --------------------------------------------------------------------------------

bool CAVPlayer::Capture(int channel, const char* path, int kind) {
    if (m_handle == 0 || !path)
        return false;
    char first[AVPLAY_PATH_SIZE];
    char second[AVPLAY_PATH_SIZE];
    switch (kind) {
        case kCaptureBmp:
            // An empty suffix only checks that the path fits with its terminator.
            return JoinPath(path, "", first) && Ok(AVPLAY_CaptureBMP(m_handle, channel, first));
        case kCaptureJpeg:
            return JoinPath(path, "", first) && Ok(AVPLAY_CaptureJPEG(m_handle, channel, first));
        case kCaptureBoth: {
            // Both names are checked before either capture, so a path too long for one writes
            // neither file. Both captures are tried even when the JPEG one fails.
            if (!JoinPath(path, ".jpg", first) || !JoinPath(path, ".bmp", second))
                return false;
            const bool jpeg = Ok(AVPLAY_CaptureJPEG(m_handle, channel, first));
            const bool bmp = Ok(AVPLAY_CaptureBMP(m_handle, channel, second));
            return jpeg && bmp;
        }
        default:
            return false;
    }
}

bool CAVPlayer::Capture(int channel, const QString& path, int kind) {
    char ansi[AVPLAY_PATH_SIZE];
    // A zero result from WideToAnsi counts as failure. The converted path must fit in
    // AVPLAY_PATH_SIZE bytes.
    if (m_handle == 0 || WideToAnsi(path, ansi, sizeof ansi) == 0)
        return false;
    return Capture(channel, ansi, kind);
}

bool CAVPlayer::PlayFirstFrame() {
    return m_handle != 0 && Ok(AVPLAY_PlayFirstFrame(m_handle));
}

bool CAVPlayer::PlayOneFrame(int backward, int keyOnly) {
    return m_handle != 0 && Ok(AVPLAY_PlayOneFrame(m_handle, backward, keyOnly));
}

void CAVPlayer::AdjustedWnd() {
    if (m_handle != 0)
        AVPLAY_AdjustedWnd(m_handle);
}

void CAVPlayer::SetMirrorMode(int channel, int mode) {
    if (m_handle != 0)
        AVPLAY_SetMirrorMode(m_handle, channel, mode);
}

bool CAVPlayer::ReadFirstGPSInfo(int channel, GpsInfo* gps) {
    if (!gps)
        return false;
    std::memset(gps, 0, sizeof *gps);
    return m_handle != 0 &&
           Ok(AVPLAY_ReadFirstGPSInfo(m_handle, channel, kFirstGpsFrameLimit, gps));
}

bool CAVPlayer::ShowOSDText(int channel, int line, const char* text, int left, int top,
                            int position, uint32_t colour) {
    if (m_handle == 0 || !text)
        return false;
    return Ok(AVPLAY_ShowOSDText(m_handle, channel, line, text, left, top, position, colour));
}

bool CAVPlayer::ShowOSDText(int channel, int line, const QString& text, int left, int top,
                            int position, uint32_t colour) {
    char ansi[AVPLAY_PATH_SIZE];
    // The OSD text goes through a buffer of AVPLAY_PATH_SIZE bytes, like a capture path.
    if (m_handle == 0 || WideToAnsi(text, ansi, sizeof ansi) == 0)
        return false;
    return ShowOSDText(channel, line, ansi, left, top, position, colour);
}

// Callbacks and drawing -------------------------------------------------------------------

bool CAVPlayer::SetDisplayCallBack(uintptr_t user, DWDisplayCB callback) {
    // The receiver id travels as the engine's pointer-sized user value; it is never an address.
    return m_handle != 0 &&
           Ok(AVPLAY_SetDisplayCallBack(m_handle, reinterpret_cast<void*>(user), callback));
}

bool CAVPlayer::SetBFrameCallBack(uintptr_t user, AVPLAY_BFrameCallBack callback) {
    return m_handle != 0 &&
           Ok(AVPLAY_SetBFrameCallBack(m_handle, reinterpret_cast<void*>(user), callback));
}

bool CAVPlayer::SetEndCallBack(uintptr_t user, AVPLAY_EndCallBack callback) {
    return m_handle != 0 &&
           Ok(AVPLAY_SetEndCallBack(m_handle, reinterpret_cast<void*>(user), callback));
}

bool CAVPlayer::SetMsgInitDraw(uintptr_t window, uint32_t message) {
    return m_handle != 0 && Ok(AVPLAY_SetMsgInitDraw(m_handle, window, message));
}

bool CAVPlayer::GetVideoSize(int channel, int* width, int* height) const {
    if (m_handle == 0 || !width || !height)
        return false;
    // The outputs are seeded with the caller's values, so a size the engine leaves unset keeps
    // them. They are written back only on success.
    int32_t w = *width;
    int32_t h = *height;
    if (!Ok(AVPLAY_GetVideoSize(m_handle, channel, &w, &h)))
        return false;
    *width = w;
    *height = h;
    return true;
}

bool CAVPlayer::SetPlayRect(int channel, const AVShowRect* rect) {
    return m_handle != 0 && Ok(AVPLAY_SetPlayRect(m_handle, channel, rect));
}

bool CAVPlayer::SetZoom(int channel, int x, int y, int percent) {
    return m_handle != 0 && Ok(AVPLAY_SetZoom(m_handle, channel, x, y, percent));
}

bool CAVPlayer::SetOffsetStart(int channel, int pressed, int x, int y) {
    return m_handle != 0 && Ok(AVPLAY_SetOffsetStart(m_handle, channel, pressed, x, y));
}

bool CAVPlayer::SetOffsetEnd(int channel, int x, int y) {
    return m_handle != 0 && Ok(AVPLAY_SetOffsetEnd(m_handle, channel, x, y));
}
