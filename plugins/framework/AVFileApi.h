#pragma once

// The plug-in contract: every recording plug-in exports these functions under their plain
// names (extern "C"); the engine binds them with dlsym and keeps a null pointer for a name
// that a plug-in lacks. The typedefs give each export's exact argument list.

#include <cstdint>

#include "AVFileRecords.h"

// Results of every export: 0 success, 1 failure (also for a null handle or argument), 2
// from AVFILE_FEOpenFile and AVFILE_CheckFolder when the recording needs a password.
// AVFILE_CheckFolder may also answer 3, a folder that the caller hands to an older player.
// No other value leaves a plug-in: the export layer turns any other code of a reader into 1.
constexpr int AVFILE_OK = 0;
constexpr int AVFILE_FAIL = 1;
constexpr int AVFILE_NEED_PASSWORD = 2;
constexpr int AVFILE_FOLDER_OLD = 3;

// Positioning: what AVFILE_FESeekBegin, AVFILE_FESeekIFrame and the two key-frame steps
// deliver from every position, the same in every reader.
//
// K0 ... Kn-1 are the key frames a handle delivers (those of the channel it was opened for,
// and of the stream it delivers where a file holds two), in file order. The read position
// is where the next AVFILE_FEReadFrame goes on. "The last frame delivered" is the last video
// frame that a read or a step handed out since the handle was last positioned (by the open,
// AVFILE_FESeekBegin or AVFILE_FESeekIFrame); audio and information frames do not count.
//
//  AVFILE_FESeekBegin    back to where the open left the handle: the next read delivers the
//                        first frame of the channel. 0.
//  AVFILE_FESeekIFrame   to Ki, the last key frame at or before the time: to K0 when the
//                        time lies before it, to Kn-1 when the time lies past the end. The
//                        next video frame a read delivers is Ki (audio and information
//                        frames stored before it may come first). 0; 1 only when the reader
//                        has no key frame to go to, and the position is then unchanged.
//  AVFILE_FEBackwardIFrame  the NEXT key frame: the first key frame at or after the read
//                        position. After the open or SeekBegin K0; right after a seek to Ki,
//                        Ki itself; after Kj or another frame of Kj's group was delivered,
//                        Kj+1.
//  AVFILE_FEForwardIFrame   the PREVIOUS key frame: the last key frame before the last frame
//                        delivered, or, when none was delivered since the handle was
//                        positioned, before the read position. Right after a seek to Ki,
//                        Ki-1; after Kj was delivered, Kj-1; after another frame of Kj's
//                        group, Kj itself. (The names are the other way round; callers bind
//                        them as they stand.)
//
// A step that delivers leaves the read position right after its key frame, so a read goes
// on with the frames behind it, and the key frame becomes the last frame delivered; it
// returns 0. A step with no key frame in its direction (past Kn-1, before K0) returns 1,
// delivers nothing (both records keep length 0) and changes nothing: the read position and
// the last frame delivered stay as they were. A read at the end returns 1 and stays at the
// end. Readers that carry an information block beside a key frame put it into the request
// record as a type-3 frame, for steps as for reads.
//
// One reader has a behaviour of its own: the ".mdv" reader has no previous-key-frame step
// (AVFILE_FEForwardIFrame always returns 1).

// A recording opened by AVFILE_FEOpenFile; pointer-sized, 0 is never valid.
typedef void* AVFILE_HANDLE;

// Search callbacks run on the searching thread; the record belongs to the plug-in and is
// valid only during the call. A callback of the AVI-family plug-in may write "stop" at the
// start of the record's path to end the search.
typedef void (*AVFILE_SearchDayCallBack)(DayRecord* day, void* user);
typedef void (*AVFILE_SearchFileCallBack)(FileGroupRecord* group, void* user);
// No plug-in calls the event callback; its record is opaque.
typedef void (*AVFILE_SearchEventCallBack)(void* record, void* user);
// Asked by a plug-in's folder check and searches before each folder and each file they
// read, on the searching thread; nonzero ends the walk early (what was found so far is
// reported, the result says nothing more).
typedef int (*AVFILE_SearchCancelCallBack)(void* user);

extern "C" {
typedef int (*PFN_AVFILE_Initialize)();
typedef int (*PFN_AVFILE_UnInitialize)();
typedef int (*PFN_AVFILE_CheckFileName)(const char* path);
typedef int (*PFN_AVFILE_CheckFolder)(const char* folder, const PasswordEntry* passwords,
                                      int passwordCount, int flag, TerminalInfo* terminal,
                                      AVIOName* ioName);
typedef int (*PFN_AVFILE_SearchDay)(const char* folder, void* user,
                                    AVFILE_SearchDayCallBack callback);
typedef int (*PFN_AVFILE_SearchFile)(const char* folder, void* user,
                                     AVFILE_SearchFileCallBack callback);
// Exported by no plug-in of ours; the engine falls back to AVFILE_SearchFile.
typedef int (*PFN_AVFILE_SearchAlarmFile)(int alarmMask, const char* folder, void* user,
                                          AVFILE_SearchFileCallBack callback);
typedef int (*PFN_AVFILE_SearchEvent)(const char* folder, void* user,
                                      AVFILE_SearchEventCallBack callback);
typedef int (*PFN_AVFILE_FEOpenFile)(const char* path, int channel, const PasswordEntry* passwords,
                                     int passwordCount, int flag, AVFILE_HANDLE* handle);
typedef int (*PFN_AVFILE_FECloseFile)(AVFILE_HANDLE handle);
typedef int (*PFN_AVFILE_FEGetWaveFormat)(AVFILE_HANDLE handle, AVWaveFormat* format,
                                          int* frameBytes, int* audioType, int* subType);
typedef int (*PFN_AVFILE_FEGetFileInfo)(AVFILE_HANDLE handle, PlayInfo* info);
typedef int (*PFN_AVFILE_FEGetIOName)(AVFILE_HANDLE handle, AVIOName* ioName);
typedef int (*PFN_AVFILE_FEGetTerminalInfo)(AVFILE_HANDLE handle, TerminalInfo* terminal);
typedef int (*PFN_AVFILE_FEGetVideoDecode)(AVFILE_HANDLE handle, int* videoCoding);
typedef int (*PFN_AVFILE_FESeekBegin)(AVFILE_HANDLE handle);
typedef int (*PFN_AVFILE_FEReadFrame)(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                      AVFrameRecord* request);
typedef int (*PFN_AVFILE_FESeekIFrame)(AVFILE_HANDLE handle, uint32_t timeLow, uint32_t timeHigh);
typedef int (*PFN_AVFILE_FEBackwardIFrame)(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                           AVFrameRecord* request);
typedef int (*PFN_AVFILE_FEForwardIFrame)(AVFILE_HANDLE handle, AVFrameRecord* frame,
                                          AVFrameRecord* request);
typedef int (*PFN_AVFILE_CheckWaterMark)(const uint8_t* data, uint32_t length);
typedef int (*PFN_AVFILE_FECopyFile)(const char* source, const char* destination, int failIfExists);
// The cancel check of the calling thread's searches; a null check clears it.
typedef int (*PFN_AVFILE_SetSearchCancel)(AVFILE_SearchCancelCallBack check, void* user);
}

// The exported names, in the order of the engine's entry-point table.
#define AVFILE_EXPORT_NAMES(X)  \
    X(AVFILE_Initialize)        \
    X(AVFILE_UnInitialize)      \
    X(AVFILE_CheckFileName)     \
    X(AVFILE_CheckFolder)       \
    X(AVFILE_SearchDay)         \
    X(AVFILE_SearchFile)        \
    X(AVFILE_SearchAlarmFile)   \
    X(AVFILE_SearchEvent)       \
    X(AVFILE_FEOpenFile)        \
    X(AVFILE_FECloseFile)       \
    X(AVFILE_FEGetWaveFormat)   \
    X(AVFILE_FEGetFileInfo)     \
    X(AVFILE_FEGetIOName)       \
    X(AVFILE_FEGetTerminalInfo) \
    X(AVFILE_FEGetVideoDecode)  \
    X(AVFILE_FESeekBegin)       \
    X(AVFILE_FEReadFrame)       \
    X(AVFILE_FESeekIFrame)      \
    X(AVFILE_FEBackwardIFrame)  \
    X(AVFILE_FEForwardIFrame)   \
    X(AVFILE_CheckWaterMark)    \
    X(AVFILE_FECopyFile)        \
    X(AVFILE_SetSearchCancel)

// The recorders' watermark tag: a video frame carries it when its last four bytes, read as
// a little-endian u32 minus (frame length - 4), begin with these three bytes.
constexpr uint8_t AVFILE_WATERMARK_TAG[3] = {'K', 'V', 'W'};
