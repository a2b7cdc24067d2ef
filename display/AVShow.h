/*
 * libostrix: shows decoded planar 4:2:0 pictures in X11 windows and plays PCM sound.
 *
 * Every function returns one of the AVSHOW_* result codes below (draw-window calls of the
 * software displayer may also pass on its own negative codes). Handles are non-zero 32-bit
 * ids; 0 or an id that is closed or unknown gives AVSHOW_FAIL and never a crash.
 *
 * Threads: the library starts none of its own. A draw window may be drawn on by one thread
 * while another changes its settings; sound refills run on the audio device's thread.
 */
#ifndef KORVANE_AVSHOW_H
#define KORVANE_AVSHOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define AVSHOW_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define AVSHOW_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#define AVSHOW_API __attribute__((visibility("default")))

/* Results. */
enum {
    AVSHOW_OK = 0,
    AVSHOW_FAIL = 1,               /* null or unknown handle, rejected call, failure */
    AVSHOW_ERR_NOT_INIT = 8193,    /* hardware draw before the picture size was given */
    AVSHOW_ERR_BAD_ARG = 8194,     /* bad argument (for example an empty snapshot path) */
    AVSHOW_ERR_INIT_FAILED = 8196, /* the hardware displayer could not be set up */
    AVSHOW_ERR_NOT_SUPPORTED = 12286,
    AVSHOW_ERR_DRAW_FAILED = 12287 /* hardware drawing failed (lost context, dead window) */
};

/* Kinds of draw window: the hardware displayer (OpenGL) and the software displayer. */
enum { AVSHOW_KIND_D3D = 0, AVSHOW_KIND_DD = 1 };

/* Mirror and rotation flags of a draw window. At most one rotation applies (4, then 2,
 * then 8) and at most one mirror (1, then 16). */
enum {
    AVSHOW_MIRROR_LR = 1,
    AVSHOW_ROTATE_180 = 2,
    AVSHOW_ROTATE_90 = 4,  /* clockwise */
    AVSHOW_ROTATE_270 = 8, /* clockwise */
    AVSHOW_MIRROR_UD = 16,
    AVSHOW_KEEP_ASPECT = 32
};

/* On-screen text slots per draw window, and the longest text a slot keeps. */
#define AVSHOW_OSD_SLOTS 6
#define AVSHOW_OSD_MAX_TEXT 511

/* Unset or empty, this environment variable lets _AVSHOW_Initialize choose: OpenGL when an
 * off-screen context can be made on a graphics card, else the software displayer (also when
 * the OpenGL renderer is a software rasteriser, where the software displayer costs less CPU);
 * the library's log says which and why. Both kinds have the digital zoom, drag and mosaics.
 * "0" asks for OpenGL (where a context can be made); any other value makes every draw window
 * use the software displayer. */
#define AVSHOW_ENV_SOFTWARE "KORVANE_SOFTWARE_DISPLAY"

/* A draw-window or sound-output handle; 0 is never valid. */
typedef uint32_t AVSHOW_HANDLE;
/* An X11 Window id (for example a native Qt widget's winId()). */
typedef uint32_t AVSHOW_HWND;

/* A rectangle; for the play rectangle in picture pixels, for the target rectangle in the
 * window's pixels. */
typedef struct AVShowRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} AVShowRect;
AVSHOW_STATIC_ASSERT(sizeof(AVShowRect) == 16, "AVShowRect is 16 bytes");

/* The finished picture handed to the display callback, for the caller to draw its overlay
 * on: 32-bit pixels, bytes B, G, R, X (QImage::Format_RGB32), top row first. The pixels
 * belong to the library and are valid only during the call. */
typedef struct AVShowSurface {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride; /* bytes from one row to the next */
    int32_t reserved;
} AVShowSurface;

/* The wave-format header (little-endian, packed, 20 bytes). */
#pragma pack(push, 1)
typedef struct AVShowWaveFormat {
    uint16_t formatTag; /* 1 = PCM */
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample; /* 8 (unsigned) or 16 (signed) */
    uint16_t extraSize;
    uint16_t reserved;
} AVShowWaveFormat;
#pragma pack(pop)
AVSHOW_STATIC_ASSERT(sizeof(AVShowWaveFormat) == 20, "AVShowWaveFormat is 20 bytes");

/* Called once for every picture a software draw window shows, on the drawing thread, before
 * the picture reaches the window. Times are the 64-bit value given to _AVSHOW_DWDrawYUV420;
 * the window size is that of the target rectangle. */
typedef void (*DWDisplayCB)(int32_t windowIndex, AVShowSurface* surface, int32_t videoWidth,
                            int32_t videoHeight, uint32_t timeLow, uint32_t timeHigh,
                            int32_t windowWidth, int32_t windowHeight, int32_t mirrorFlags,
                            void* user);
/* Decoded-picture callback of the software displayer in surface mode: the packed 4:2:0
 * picture (format 3), its size in bytes, and the time in milliseconds. */
typedef void (*DWDecCB)(const uint8_t* data, int32_t size, int32_t videoWidth, int32_t videoHeight,
                        int64_t timeMs, int32_t format, void* user);
/* Fills up to `size` bytes of `buffer` with PCM in the output's format; returns the number
 * of bytes written (0 when no sound is ready). Runs on the audio device's thread. */
typedef int32_t (*WVWriteWaveCB)(uint8_t* buffer, int32_t size, void* user);

/* Library-wide. */
AVSHOW_API int32_t _AVSHOW_Initialize(void);
AVSHOW_API int32_t _AVSHOW_UnInitialize(void);
AVSHOW_API int32_t _AVSHOW_SetDdrawMode(int32_t force);
AVSHOW_API int32_t _AVSHOW_IsSupport(void);
/* Planar 4:2:0 to 24-bit B, G, R. dstStride is in pixels; a negative height reads the source
 * from its bottom row up (the output is flipped). */
AVSHOW_API int32_t _AVSHOW_yv12_to_rgb24_c(uint8_t* dst, int32_t dstStride, const uint8_t* y,
                                           const uint8_t* u, const uint8_t* v, int32_t yStride,
                                           int32_t uvStride, int32_t width, int32_t height);

/* Draw windows. */
AVSHOW_API int32_t _AVSHOW_DWOpenDraw(AVSHOW_HANDLE* handle);
AVSHOW_API int32_t _AVSHOW_DWCloseDraw(AVSHOW_HANDLE handle);
AVSHOW_API int32_t _AVSHOW_DWSetHwnd(AVSHOW_HANDLE handle, AVSHOW_HWND window);
AVSHOW_API int32_t _AVSHOW_DWSetHwndEx(AVSHOW_HANDLE handle, AVSHOW_HWND window,
                                       const AVShowRect* rect, int32_t enable);
AVSHOW_API int32_t _AVSHOW_DWSetIndex(AVSHOW_HANDLE handle, int32_t index);
AVSHOW_API int32_t _AVSHOW_DWInitDraw(AVSHOW_HANDLE handle, int32_t width, int32_t height,
                                      int32_t useGdi);
AVSHOW_API int32_t _AVSHOW_DWFreeDraw(AVSHOW_HANDLE handle);
AVSHOW_API int32_t _AVSHOW_DWAdjustedWnd(AVSHOW_HANDLE handle);
AVSHOW_API int32_t _AVSHOW_DWDrawYUV420(AVSHOW_HANDLE handle, const uint8_t* y, int32_t yStride,
                                        const uint8_t* u, const uint8_t* v, int32_t uvStride,
                                        int32_t value, uint32_t timeLow, uint32_t timeHigh);
/* colour is 0x00BBGGRR. */
AVSHOW_API int32_t _AVSHOW_DWSetOSDText(AVSHOW_HANDLE handle, int32_t slot, const char* text,
                                        int32_t x, int32_t y, int32_t fromBottom, uint32_t colour);
AVSHOW_API int32_t _AVSHOW_DWSetPlayRect(AVSHOW_HANDLE handle, const AVShowRect* rect);
AVSHOW_API int32_t _AVSHOW_DWSetMirrorMode(AVSHOW_HANDLE handle, int32_t flags);
/* The operator's view, the same on both kinds of window. Points are per mille (0 to 1000) of
 * the picture as the window shows it. */
AVSHOW_API int32_t _AVSHOW_DWSetZoom(AVSHOW_HANDLE handle, int32_t x, int32_t y, int32_t level);
AVSHOW_API int32_t _AVSHOW_DWSetMosaics(AVSHOW_HANDLE handle, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom);
AVSHOW_API int32_t _AVSHOW_DWSetRClickPt(AVSHOW_HANDLE handle, int32_t x, int32_t y);
AVSHOW_API int32_t _AVSHOW_DWUpdateMosaics(AVSHOW_HANDLE handle, int32_t add);
AVSHOW_API int32_t _AVSHOW_DWSetOffsetStart(AVSHOW_HANDLE handle, int32_t pressed, int32_t x,
                                            int32_t y);
AVSHOW_API int32_t _AVSHOW_DWSetOffsetEnd(AVSHOW_HANDLE handle, int32_t x, int32_t y);
AVSHOW_API int32_t _AVSHOW_DWSetDisplayCB(AVSHOW_HANDLE handle, void* user, DWDisplayCB callback);
AVSHOW_API int32_t _AVSHOW_DWSetDecCB(AVSHOW_HANDLE handle, void* user, DWDecCB callback);
AVSHOW_API int32_t _AVSHOW_IsDrawD3D(AVSHOW_HANDLE handle);
AVSHOW_API int32_t _AVSHOW_SplitScreen(AVSHOW_HANDLE handle, int32_t value);
AVSHOW_API int32_t _AVSHOW_InitDxva2Device(AVSHOW_HANDLE handle, void** device);
AVSHOW_API int32_t _AVSHOW_Dxva2RetrieveData(AVSHOW_HANDLE handle, void* unused, void* surface);
AVSHOW_API int32_t _AVSHOW_SetColorParams(AVSHOW_HANDLE handle, int32_t brightness,
                                          int32_t contrast, int32_t saturation, int32_t hue,
                                          int32_t reset);
AVSHOW_API int32_t _AVSHOW_GetColorParams(AVSHOW_HANDLE handle, int32_t* brightness,
                                          int32_t* contrast, int32_t* saturation, int32_t* hue);

/* Sound outputs. _AVSHOW_WVSetWaveFormat reads 20 bytes laid out as AVShowWaveFormat. */
AVSHOW_API int32_t _AVSHOW_WVOpenWave(AVSHOW_HANDLE* handle);
AVSHOW_API int32_t _AVSHOW_WVSetWaveFormat(AVSHOW_HANDLE handle, const void* format,
                                           int32_t bufferSize);
AVSHOW_API int32_t _AVSHOW_WVSetWriteWaveCB(AVSHOW_HANDLE handle, void* user,
                                            WVWriteWaveCB callback);
AVSHOW_API int32_t _AVSHOW_WVPlayWave(AVSHOW_HANDLE handle);
AVSHOW_API int32_t _AVSHOW_WVStopWave(AVSHOW_HANDLE handle);
AVSHOW_API int32_t _AVSHOW_WVPauseWave(AVSHOW_HANDLE handle, int32_t pause);
AVSHOW_API int32_t _AVSHOW_WVSetVolume(AVSHOW_HANDLE handle, int32_t volume);
AVSHOW_API int32_t _AVSHOW_WVCloseWave(AVSHOW_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* KORVANE_AVSHOW_H */
