/*
 * libTrackout: exports a recording's GPS and G-sensor data (its information blocks) over a
 * time span to KML 2.2 or to text, and hands every block of the span to the caller.
 *
 * One export, in this order: GpsDataExport_OpenFile, optionally GpsDataExport_ExportFile and
 * GpsDataExport_GetFilePath, the two callback setters, GpsDataExport_Start, and at the end or
 * to break off GpsDataExport_Stop, then GpsDataExport_CloseFile.
 *
 * Results: GPSEXPORT_OK (0), GPSEXPORT_FAIL (1), and GPSEXPORT_NEED_PASSWORD (2) from
 * GpsDataExport_OpenFile when a recording needs a password. Exports are named by non-zero
 * 32-bit handles from a table: 0, a closed handle or any unknown value gives 1.
 *
 * Paths are UTF-8, NUL-terminated, and at most GPSEXPORT_PATH_SIZE bytes with the NUL; a
 * path that does not fit is refused, never cut. Every function may be called from any
 * thread; the callbacks run on the export's own reading thread and must not call a function
 * of their own handle (post what they need to their own thread instead).
 *
 * The file formats are described in outside/trackout/README.md.
 */
#ifndef KORVANE_TRACKOUT_H
#define KORVANE_TRACKOUT_H

#include <stdint.h>

#include "AVFileRecords.h"

#define GPSEXPORT_API extern "C" __attribute__((visibility("default")))

enum { GPSEXPORT_OK = 0, GPSEXPORT_FAIL = 1, GPSEXPORT_NEED_PASSWORD = 2 };

/* Output types of GpsDataExport_ExportFile. */
enum {
    GPSEXPORT_TYPE_KML = 1,        /* the track and one placemark per fix: <name>.kml */
    GPSEXPORT_TYPE_GPS_TEXT = 2,   /* one line per GPS part: <name>_gps.txt */
    GPSEXPORT_TYPE_SENSOR_TEXT = 4 /* one line per G-sensor entry: <name>_sensor.txt */
};

/* Room for a plug-in name (the callers' name block). */
#define GPSEXPORT_KEY_SIZE 48
#define GPSEXPORT_PATH_SIZE 260
/* Channel files one export reads at most. */
#define GPSEXPORT_MAX_FILES 16

typedef uint32_t GPSEXPORT_HANDLE;

/* Each information block of the span, once, in time order: the channel number of the file
 * it came from, the block as delivered (`length` bytes; read a part only when the length
 * covers it) and its time in microseconds from the recording's start. The block is valid
 * during the call only. */
typedef void (*GpsDataExport_BFrameCallBack)(int32_t channel, const FrameInfoBlock* block,
                                             int32_t length, uint64_t time, void* user);
/* Once, when the export ended by itself: GPSEXPORT_OK when the span was read and the output
 * file written, GPSEXPORT_FAIL when writing the output failed. Never after a stop. */
typedef void (*GpsDataExport_EndCallBack)(int32_t result, void* user);

/* Loads the recording plug-ins found in plugin/avfile_* beside the library (only the first
 * call loads). GpsDataExport_UnInitialize closes every export still open and unloads them. */
GPSEXPORT_API int32_t GpsDataExport_Initialize(void);
GPSEXPORT_API int32_t GpsDataExport_UnInitialize(void);

/* Opens channel i of a recording from paths[i] with channel number channels[i], i below
 * `count` (1 to GPSEXPORT_MAX_FILES), through the plug-in named by `key` (a NUL-terminated
 * name in GPSEXPORT_KEY_SIZE bytes; empty or null: every plug-in in turn). 0 and the handle,
 * or the failing file's code (1 unreadable, 2 password needed) and no handle. */
GPSEXPORT_API int32_t GpsDataExport_OpenFile(const char* key,
                                             const char (*paths)[GPSEXPORT_PATH_SIZE],
                                             const int32_t* channels, int32_t count,
                                             GPSEXPORT_HANDLE* handle);
/* Makes the export write one output file of `type`, named from `path` (its extension
 * replaced as the type says) and new: when that name is taken, "_1", "_2", ... is added
 * before the extension until a free name is found. An existing file is never opened. The file
 * is written under a temporary name beside it and appears under its name only when the
 * export ended (or was stopped) with everything written: after a failure nothing is under
 * it. Once per handle, before the start. 1 when the file cannot be made (a path that does
 * not fit, an unknown type, a folder that takes no file): GpsDataExport_GetErrorText then
 * says why, and GpsDataExport_Start refuses until a later call made a file. */
GPSEXPORT_API int32_t GpsDataExport_ExportFile(GPSEXPORT_HANDLE handle, int32_t type,
                                               const char* path);
/* The path the file of GpsDataExport_ExportFile gets, into `size` bytes at `buffer`; 1
 * when there is none or it does not fit. */
GPSEXPORT_API int32_t GpsDataExport_GetFilePath(GPSEXPORT_HANDLE handle, char* buffer,
                                                int32_t size);
/* Why the output file of GpsDataExport_ExportFile could not be written ("<path>: No space
 * left on device"), into `size` bytes at `buffer` (cut to fit); an empty text while nothing
 * failed. 1 for a bad handle or buffer. */
GPSEXPORT_API int32_t GpsDataExport_GetErrorText(GPSEXPORT_HANDLE handle, char* buffer,
                                                 int32_t size);
/* Before the start only. */
GPSEXPORT_API int32_t GpsDataExport_SetBFrameCallBack(GPSEXPORT_HANDLE handle, void* user,
                                                      GpsDataExport_BFrameCallBack callback);
GPSEXPORT_API int32_t GpsDataExport_SetEndCallBack(GPSEXPORT_HANDLE handle, void* user,
                                                   GpsDataExport_EndCallBack callback);
/* Starts reading the blocks from `startMs` to `endMs` (both included) after the recording's
 * start on the export's own thread; once per handle. 1, and nothing starts, when the output
 * file asked for with GpsDataExport_ExportFile could not be made. */
GPSEXPORT_API int32_t GpsDataExport_Start(GPSEXPORT_HANDLE handle, int32_t startMs, int32_t endMs);
/* Stops the reading and waits for it: the output file is completed with what was written
 * under its name with "-partial" before the extension (GpsDataExport_GetFilePath gives it
 * from then on), and no callback runs once this returns 0. 1 when a callback was still running
 * after the wait: it is cut off from every later call, and what it uses must be left alone. */
GPSEXPORT_API int32_t GpsDataExport_Stop(GPSEXPORT_HANDLE handle);
/* Stops a running export and releases the handle. An output file of an export that never
 * started is removed. */
GPSEXPORT_API int32_t GpsDataExport_CloseFile(GPSEXPORT_HANDLE handle);

/* The calls as a table, for callers that bind them at run time or hand them on. */
struct GpsDataExportCalls {
    decltype(&GpsDataExport_Initialize) Initialize = nullptr;
    decltype(&GpsDataExport_UnInitialize) UnInitialize = nullptr;
    decltype(&GpsDataExport_OpenFile) OpenFile = nullptr;
    decltype(&GpsDataExport_ExportFile) ExportFile = nullptr;
    decltype(&GpsDataExport_GetFilePath) GetFilePath = nullptr;
    decltype(&GpsDataExport_GetErrorText) GetErrorText = nullptr;
    decltype(&GpsDataExport_SetBFrameCallBack) SetBFrameCallBack = nullptr;
    decltype(&GpsDataExport_SetEndCallBack) SetEndCallBack = nullptr;
    decltype(&GpsDataExport_Start) Start = nullptr;
    decltype(&GpsDataExport_Stop) Stop = nullptr;
    decltype(&GpsDataExport_CloseFile) CloseFile = nullptr;
};

#endif
