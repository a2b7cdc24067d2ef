/*
 * libvelarn: the playback engine's whole surface for the main program.
 *
 * Every function returns AVPLAY_OK (0) on success and AVPLAY_FAIL (1) on failure, unless its
 * comment says otherwise. Engine objects (players, converters, GPS-data separations) are
 * named by non-zero 32-bit handles from one table: 0, a closed handle, a handle of another
 * kind or any other unknown value gives AVPLAY_FAIL and touches nothing (AVPLAY_IsPause
 * gives 0 instead). Window handles are X11 Window ids. Paths and texts are UTF-8, NUL-
 * terminated; path arrays are `count` consecutive slots of AVPLAY_PATH_SIZE bytes.
 *
 * Threads: every function may be called from any thread. Callbacks run on engine threads
 * (see each type) and must not call a function of the same handle other than
 * AVPLAY_GetPlayTime and AVPLAY_IsPause: the engine may hold that handle's locks, or wait
 * for the calling thread to end, while the callback runs. They should copy what they need
 * and post it to their own thread.
 *
 * The functions have C linkage and plain names. The records (PlayInfo, TerminalInfo,
 * AVIOName, GpsInfo, FrameInfoBlock, DayRecord, FileGroupRecord, PasswordEntry) are those
 * of the plug-in contract, AVFileRecords.h, and the search callbacks its own (AVFileApi.h);
 * the drawing types (AVShowRect, DWDisplayCB) are the display library's, AVShow.h.
 */
#ifndef KORVANE_AVPLAY_H
#define KORVANE_AVPLAY_H

#include <stdint.h>

#include "AVFileApi.h"
#include "AVFileRecords.h"
#include "AVShow.h"

#define AVPLAY_API extern "C" __attribute__((visibility("default")))

enum {
    AVPLAY_OK = 0,
    AVPLAY_FAIL = 1,
    AVPLAY_NEED_PASSWORD = 2, /* the open functions: the recording needs a password */
    AVPLAY_FOLDER_OLD = 3     /* AVPLAY_CheckFolder: a folder for the older player */
};

/* Room for a plug-in name (the callers' name block). */
#define AVPLAY_KEY_SIZE 48
#define AVPLAY_PATH_SIZE 260
/* Channels one player plays at most. */
#define AVPLAY_MAX_CHANNELS 10
/* Pieces one ";"-separated text of the ...Ex functions may hold. */
#define AVPLAY_MAX_PIECES 16
/* Room AVPLAY_GetFileInfoEx needs, NUL included. */
#define AVPLAY_FILEINFOEX_SIZE 128

/* Rate codes of AVPLAY_SetPlayRate: 0 normal speed; 11 to 19 code / 10 times (1.1 to 1.9);
 * any other positive code c, c + 1 times; a negative code c, 1 / (1 - c) times. AVPlayRates.h
 * gives each code's speed as a fraction. */
/* Frame modes of AVPLAY_SetFrameMode. */
enum { AVPLAY_FRAME_NORMAL = 0, AVPLAY_FRAME_BACKWARD_KEY = 1, AVPLAY_FRAME_FORWARD_KEY = 2 };

/* An engine object. */
typedef uint32_t AVPLAY_HANDLE;

/* What the GPS-data separation hands out for each information block: an NMEA "$GPRMC"
 * sentence, ten G-sensor entries, the marker "text end" and zeros (432 bytes). */
#pragma pack(push, 1)
typedef struct GpsTextRecord {
    char sentence[256];
    uint8_t gsensor[10][16];
    char marker[8]; /* "text end" */
    uint8_t reserved[8];
} GpsTextRecord;
#pragma pack(pop)
static_assert(sizeof(GpsTextRecord) == 432, "GpsTextRecord is 432 bytes");

/* Once, when every channel has shown and played what it had (the player's synchronisation
 * thread, under the player's clock lock). The first argument is 0. */
typedef void (*AVPLAY_EndCallBack)(int32_t value, void* user);
/* Each information block whose time is later than the last one delivered (so once, in time
 * order, until the next seek). Runs on a channel thread, or on the caller's thread during
 * AVPLAY_ReadInfoFrame, AVPLAY_SetPlayTime, AVPLAY_PlayFirstFrame, AVPLAY_PlayOneFrame and
 * AVPLAY_Pause, under the player's callback lock; the data are valid during the call only. */
typedef void (*AVPLAY_BFrameCallBack)(int32_t channel, const FrameInfoBlock* data, int32_t length,
                                      uint32_t timeLow, uint32_t timeHigh, void* user);
/* Each decoded picture, as the engine's packed copy (pitches width and width / 2), on the
 * thread that presented it. */
typedef void (*AVPLAY_DecCallBack)(int32_t channel, uint8_t* y, int32_t yPitch, uint8_t* u,
                                   uint8_t* v, int32_t uvPitch, int32_t width, int32_t height,
                                   uint32_t timeLow, uint32_t timeHigh, int32_t reserved,
                                   void* user);
/* Conversion progress: state 0 with the converted milliseconds, state 1 once at the end;
 * state 2 once when the output refused a write (disk full, size limit), with the writer's
 * error code as the value, or when the recording could not be read to the asked end (cut
 * short or unreadable while it was converted), with AVPLAY_CONVERT_SOURCE_ENDED as the value
 * after a last state 0 with the milliseconds converted: the conversion stopped there. A span
 * that reaches past the end the recording held at the start ends well at that end. Runs on
 * the conversion thread; a callback set while a conversion runs takes effect at the next
 * start. */
typedef void (*AVPLAY_ConvertCallBack)(int32_t state, int32_t value, void* user);
enum { AVPLAY_CONVERT_SOURCE_ENDED = 256 };
/* GPS-data separation: (1, 0) once when the whole file was read. */
typedef void (*AVPLAY_GPSDataMsgCallBack)(int32_t message, int32_t parameter, void* user);
/* GPS-data separation: type 3 with a GpsTextRecord, type 2 with an audio frame. */
typedef void (*AVPLAY_GPSDataFrameCallBack)(int32_t type, const uint8_t* data, int32_t length,
                                            uint32_t timeLow, uint32_t timeHigh, void* user);
/* Posts a message to a window of the caller's (the window value given to
 * AVPLAY_SetMsgInitDraw); nonzero when posted. Must not wait for the window's thread. */
typedef int32_t (*AVPLAY_PostMessageFunc)(uintptr_t window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam);

/* Life cycle and engine-wide settings. AVPLAY_Initialize loads the plug-ins found in
 * plugin/avfile_* beside the library (only the first call loads) and readies the display
 * library; AVPLAY_UnInitialize closes whatever handle is still open and unloads them. */
AVPLAY_API int32_t AVPLAY_Initialize(void);
AVPLAY_API int32_t AVPLAY_UnInitialize(void);
AVPLAY_API int32_t AVPLAY_SetDDrawParam(int32_t value); /* ignored */
/* Nonzero: each video frame's watermark verdict is shown on its channel's picture. */
AVPLAY_API int32_t AVPLAY_SetVideoParam(int32_t value);
/* Hardware decoding for decoders made from now on. */
AVPLAY_API int32_t AVPLAY_SetDxva2Mode(int32_t value);
/* The function the size messages of every player are posted with; null: none is posted. */
AVPLAY_API int32_t AVPLAY_SetPostMessage(AVPLAY_PostMessageFunc post);

/* Files, folders and searches. `key` receives or names a plug-in (AVPLAY_KEY_SIZE bytes).
 * The search callbacks run on the caller's thread during the call. */
AVPLAY_API int32_t AVPLAY_CheckFileName(const char* path, char* key);
/* 0 or 3 from the first plug-in that gives either (key copied), else 1. */
AVPLAY_API int32_t AVPLAY_CheckFolder(const char* folder, const PasswordEntry* passwords,
                                      int32_t passwordCount, int32_t flag, char* key,
                                      TerminalInfo* terminal, AVIOName* ioName);
/* The calling thread's cancel check: its folder checks and searches ask it before each
 * plug-in, folder and file, and end early when it answers nonzero. Null clears it. */
AVPLAY_API int32_t AVPLAY_SetSearchCancel(AVFILE_SearchCancelCallBack check, void* user);
AVPLAY_API int32_t AVPLAY_SearchDay(const char* folder, const char* key, void* user,
                                    AVFILE_SearchDayCallBack callback);
AVPLAY_API int32_t AVPLAY_SearchFile(const char* folder, const char* key, void* user,
                                     AVFILE_SearchFileCallBack callback);
/* The plug-in's alarm search, or its file search (mask dropped) when it has none. */
AVPLAY_API int32_t AVPLAY_SearchAlarmFile(int32_t alarmMask, const char* folder, const char* key,
                                          void* user, AVFILE_SearchFileCallBack callback);
AVPLAY_API int32_t AVPLAY_SearchEvent(const char* folder, const char* key, void* user,
                                      AVFILE_SearchEventCallBack callback);
AVPLAY_API int32_t AVPLAY_CopyFile(const char* key, const char* source, const char* destination,
                                   int32_t failIfExists);

/* Players. AVPLAY_OpenFile opens channel i from paths[i] with channel number channels[i],
 * drawing into windows[i]; 0 and the handle, or the failing channel's code (1 unreadable,
 * 2 password needed) and no handle. More than AVPLAY_MAX_CHANNELS channels are refused. A
 * null key tries every plug-in. */
AVPLAY_API int32_t AVPLAY_OpenFile(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                                   const int32_t* channels, const uint32_t* windows, int32_t count,
                                   const PasswordEntry* passwords, int32_t passwordCount,
                                   int32_t flag, AVPLAY_HANDLE* handle);
/* The same from ";"-separated texts (paths, decimal channel numbers, window ids), without
 * passwords. 1 when a text is null, a piece does not fit its slot, or a text holds fewer
 * than `count` pieces. */
AVPLAY_API int32_t AVPLAY_OpenFileEx(const char* key, const char* paths, const char* channels,
                                     const char* windows, int32_t count, AVPLAY_HANDLE* handle);
AVPLAY_API int32_t AVPLAY_CloseFile(AVPLAY_HANDLE handle);
/* Plays from where the player stands: the start after opening, after AVPLAY_ReadInfoFrame
 * or AVPLAY_ReadFirstGPSInfo; otherwise the first frame, sought or stepped position, or
 * where AVPLAY_Stop left it. The rate returns to normal speed. */
AVPLAY_API int32_t AVPLAY_Play(AVPLAY_HANDLE handle);
/* Stops the channel threads and the sound; the position is kept. */
AVPLAY_API int32_t AVPLAY_Stop(AVPLAY_HANDLE handle);
/* Pausing shows at once what is due at the stopped clock, on every channel however far behind
 * it was: from its return on, the pictures on the screen stay as they are until play goes on
 * (or a seek or a single step moves them). */
AVPLAY_API int32_t AVPLAY_Pause(AVPLAY_HANDLE handle, int32_t pause);
/* The paused flag; 0 for an unknown handle. */
AVPLAY_API int32_t AVPLAY_IsPause(AVPLAY_HANDLE handle);
/* 1 when the value is 0, else 0; nothing else. */
AVPLAY_API int32_t AVPLAY_PlayOneByOne(int32_t value);
/* Pauses and shows on every channel the picture after the one shown (keyOnly: the next key
 * frame); backward, the picture right before the one shown (keyOnly: the key frame before
 * it). AVPLAY_Pause(handle, 0) goes on playing. 0 when some channel showed a frame, 1 when
 * none could. */
AVPLAY_API int32_t AVPLAY_PlayOneFrame(AVPLAY_HANDLE handle, int32_t backward, int32_t keyOnly);
AVPLAY_API int32_t AVPLAY_PlayFirstFrame(AVPLAY_HANDLE handle);
AVPLAY_API int32_t AVPLAY_SetPlayRate(AVPLAY_HANDLE handle, int32_t rate);
/* From -6 to 6; other values are ignored. Rates above it (up to 6) decode key frames only. */
AVPLAY_API int32_t AVPLAY_SetMinPlayRate(AVPLAY_HANDLE handle, int32_t rate);
AVPLAY_API int32_t AVPLAY_SetFrameMode(AVPLAY_HANDLE handle, int32_t mode);
/* Mode 1: only `channel` decodes every frame. `channel` is also the one whose reads ask for
 * the sound stream. */
AVPLAY_API int32_t AVPLAY_SetPlayMode(AVPLAY_HANDLE handle, int32_t channel, int32_t mode);
/* Every channel's remaining information blocks go to the information callback. */
AVPLAY_API int32_t AVPLAY_ReadInfoFrame(AVPLAY_HANDLE handle);
/* Milliseconds from the start of the recording (0 before it). */
AVPLAY_API int32_t AVPLAY_GetPlayTime(AVPLAY_HANDLE handle, int32_t* milliseconds);
AVPLAY_API int32_t AVPLAY_SetPlayTime(AVPLAY_HANDLE handle, int32_t milliseconds);
AVPLAY_API int32_t AVPLAY_GetFileInfo(AVPLAY_HANDLE handle, PlayInfo* info);
/* The file information as text, at most AVPLAY_FILEINFOEX_SIZE bytes with the NUL:
 * "YYYY-MM-DD hh:mm:ss,duration ms,channel,event flags,first us,last us". */
AVPLAY_API int32_t AVPLAY_GetFileInfoEx(AVPLAY_HANDLE handle, char* text);
/* Channel 0's plug-in result (0 valid, 1 not); the record is filled either way. */
AVPLAY_API int32_t AVPLAY_GetTerminalInfo(AVPLAY_HANDLE handle, TerminalInfo* terminal);
AVPLAY_API int32_t AVPLAY_GetIOName(AVPLAY_HANDLE handle, AVIOName* ioName);
/* The first valid GPS fix within `frameLimit` reads of a channel: 0 found, 1 not. */
AVPLAY_API int32_t AVPLAY_ReadFirstGPSInfo(AVPLAY_HANDLE handle, int32_t channel,
                                           int32_t frameLimit, GpsInfo* gps);
/* The channel's picture size: 1 (nothing written) for a channel outside 0 to 9, an empty
 * channel or a size not known yet; 352 x 288 for a channel without a video decoder. */
AVPLAY_API int32_t AVPLAY_GetVideoSize(AVPLAY_HANDLE handle, int32_t channel, int32_t* width,
                                       int32_t* height);
/* From now on each channel whose picture size becomes known or changes posts (window,
 * message, channel index, 0) through the function of AVPLAY_SetPostMessage. */
AVPLAY_API int32_t AVPLAY_SetMsgInitDraw(AVPLAY_HANDLE handle, uintptr_t window, uint32_t message);

/* Drawing: the values go unchanged to the channel's draw window (AVShow.h). A channel
 * outside 0 to 9 or an empty one gives 1. */
AVPLAY_API int32_t AVPLAY_AdjustedWnd(AVPLAY_HANDLE handle);
/* Channel -1: every channel (then 0). */
AVPLAY_API int32_t AVPLAY_ShowOSDText(AVPLAY_HANDLE handle, int32_t channel, int32_t slot,
                                      const char* text, int32_t x, int32_t y, int32_t fromBottom,
                                      uint32_t colour);
AVPLAY_API int32_t AVPLAY_SetPlayRect(AVPLAY_HANDLE handle, int32_t channel,
                                      const AVShowRect* rect);
AVPLAY_API int32_t AVPLAY_SetMirrorMode(AVPLAY_HANDLE handle, int32_t channel, int32_t mode);
/* These give the display library's result. */
AVPLAY_API int32_t AVPLAY_SetZoom(AVPLAY_HANDLE handle, int32_t channel, int32_t x, int32_t y,
                                  int32_t level);
AVPLAY_API int32_t AVPLAY_SetMosaics(AVPLAY_HANDLE handle, int32_t channel, int32_t left,
                                     int32_t top, int32_t right, int32_t bottom);
AVPLAY_API int32_t AVPLAY_SetRClickPt(AVPLAY_HANDLE handle, int32_t channel, int32_t x, int32_t y);
AVPLAY_API int32_t AVPLAY_UpdateMosaics(AVPLAY_HANDLE handle, int32_t channel, int32_t add);
AVPLAY_API int32_t AVPLAY_SetOffsetStart(AVPLAY_HANDLE handle, int32_t channel, int32_t pressed,
                                         int32_t x, int32_t y);
AVPLAY_API int32_t AVPLAY_SetOffsetEnd(AVPLAY_HANDLE handle, int32_t channel, int32_t x, int32_t y);
AVPLAY_API int32_t AVPLAY_SplitScreen(AVPLAY_HANDLE handle, int32_t channel, int32_t value);
/* Every channel's display callback (AVShow.h): runs on the thread that presents the picture,
 * the channel thread or the caller's during a seek, a step, the first frame or a pause. */
AVPLAY_API int32_t AVPLAY_SetDisplayCallBack(AVPLAY_HANDLE handle, void* user,
                                             DWDisplayCB callback);
/* The picture the channel shows as a 24-bit BMP or a JPEG file: 0 written, 1 not. A picture
 * of more than 8 bits, more chroma than 4:2:0 or other colours than BT.601 studio range is
 * converted from the decoder's own picture, as FFmpeg converts it. */
AVPLAY_API int32_t AVPLAY_CaptureBMP(AVPLAY_HANDLE handle, int32_t channel, const char* path);
AVPLAY_API int32_t AVPLAY_CaptureJPEG(AVPLAY_HANDLE handle, int32_t channel, const char* path);

/* Sound: one channel at a time. Without a sound device the sound is skipped (the display
 * library's log says so once) and play goes on and ends as without sound. */
AVPLAY_API int32_t AVPLAY_PlaySound(AVPLAY_HANDLE handle, int32_t channel);
AVPLAY_API int32_t AVPLAY_StopSound(AVPLAY_HANDLE handle);
AVPLAY_API int32_t AVPLAY_SetVolume(AVPLAY_HANDLE handle, int32_t volume);
/* Kept for the channel when 0 to 4; no effect on play. */
AVPLAY_API int32_t AVPLAY_SetSplitScreenSound(AVPLAY_HANDLE handle, int32_t channel, int32_t value);

AVPLAY_API int32_t AVPLAY_SetBFrameCallBack(AVPLAY_HANDLE handle, void* user,
                                            AVPLAY_BFrameCallBack callback);
AVPLAY_API int32_t AVPLAY_SetEndCallBack(AVPLAY_HANDLE handle, void* user,
                                         AVPLAY_EndCallBack callback);
AVPLAY_API int32_t AVPLAY_SetDecCallBack(AVPLAY_HANDLE handle, void* user,
                                         AVPLAY_DecCallBack callback);

/* Conversion to AVI. AVPLAY_OpenConvert copies one channel's frames (re-encode 0; one
 * channel only) or tiles up to ten channels and encodes them to MPEG-4 at 25 frames per
 * second. AVPLAY_StartConvert writes exactly the path it is given and refuses one of the
 * recording's own files; AVPLAY_StopConvert returns 1 when the file could not be finished
 * or the conversion failed (state 2).
 * Text chunks carry each information block as a GpsTextRecord. */
AVPLAY_API int32_t AVPLAY_OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                                      const int32_t* channels, int32_t count, int32_t reencode,
                                      int32_t audioChannel, const PasswordEntry* passwords,
                                      int32_t passwordCount, int32_t* widths, int32_t* heights,
                                      AVPLAY_HANDLE* handle);
AVPLAY_API int32_t AVPLAY_OpenConvertEx(const char* key, const char* paths, const char* channels,
                                        int32_t count, int32_t reencode, int32_t audioChannel,
                                        const char* passwords, int32_t passwordCount,
                                        int32_t* widths, int32_t* heights, AVPLAY_HANDLE* handle);
AVPLAY_API int32_t AVPLAY_SetConvertCallBack(AVPLAY_HANDLE handle, void* user,
                                             AVPLAY_ConvertCallBack callback);
AVPLAY_API int32_t AVPLAY_StartConvert(AVPLAY_HANDLE handle, int32_t startMs, int32_t endMs,
                                       const char* outputPath, int32_t value);
AVPLAY_API int32_t AVPLAY_StopConvert(AVPLAY_HANDLE handle);
AVPLAY_API int32_t AVPLAY_CloseConvert(AVPLAY_HANDLE handle);
/* Why the output file failed, as the system's error number (errno: ENOSPC for a full disk,
 * EROFS, EACCES, EFBIG, ...), into *systemError: for an AVPLAY_StartConvert that returned 1,
 * a conversion that ended with state 2 for its output, or an AVPLAY_StopConvert that could
 * not finish the file. 0 when the output did not fail, or not for a reason of the system's
 * (the AVI size limit, one of the recording's own files as the output). */
AVPLAY_API int32_t AVPLAY_GetConvertError(AVPLAY_HANDLE handle, int32_t* systemError);

/* GPS-data separation. */
AVPLAY_API int32_t AVPLAY_OpenGPSDataSeparation(const char* key, const char* path, int32_t channel,
                                                const PasswordEntry* password,
                                                AVPLAY_HANDLE* handle);
AVPLAY_API int32_t AVPLAY_SetGPSDataMsgCallBack(AVPLAY_HANDLE handle, void* user,
                                                AVPLAY_GPSDataMsgCallBack callback);
AVPLAY_API int32_t AVPLAY_SetGPSDataFrameCallBack(AVPLAY_HANDLE handle, void* user,
                                                  AVPLAY_GPSDataFrameCallBack callback);
AVPLAY_API int32_t AVPLAY_StartSeparation(AVPLAY_HANDLE handle);
AVPLAY_API int32_t AVPLAY_StopSeparation(AVPLAY_HANDLE handle);
AVPLAY_API int32_t AVPLAY_CloseSeparation(AVPLAY_HANDLE handle);

#endif /* KORVANE_AVPLAY_H */
