// The exported functions of libostrix.
#include "AVShow.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "ColorConvert.h"
#include "DWHandle.h"
#include "DisplayerChoice.h"
#include "GLPresenter.h"
#include "HandleTable.h"
#include "LogWriter.h"
#include "WaveOutPlayer.h"

namespace {

// Both decide the kind of every draw window opened afterwards.
std::atomic<int> g_d3dUnusable{0};
std::atomic<int> g_ddrawForced{0};

// The function-local static table is built on its first call, so exports reached during load still
// find it. Add hands out handles, and Get and Remove return shared owners.
HandleTable<DWHandle>& DrawWindows() {
    static HandleTable<DWHandle> table;
    return table;
}

HandleTable<CWaveOutPlayer>& WaveOutputs() {
    static HandleTable<CWaveOutPlayer> table;
    return table;
}

// This is read on every window open, so the environment can force software drawing even after
// initialisation chose hardware.
bool SoftwareForcedByEnvironment() {
    return ReadDisplayerRequest(std::getenv(AVSHOW_ENV_SOFTWARE)) == DisplayerRequest::Software;
}

// Runs when the library is loaded, before any export, so the colour tables are ready for the
// conversions and log lines carry this module's name.
__attribute__((constructor)) void OnLoad() {
    InitColorTables();
    CLogWriter::GetInstance()->SetModuleName("libostrix");
}

// Releases the shared log writer when the library is unloaded.
__attribute__((destructor)) void OnUnload() {
    CLogWriter::ReleaseInstance();
}

}  // namespace

extern "C" {

int32_t _AVSHOW_Initialize(void) {
    // A real off-screen context decides whether the hardware displayer can be used; its
    // renderer's name goes to the log with the choice.
    const DisplayerRequest request = ReadDisplayerRequest(std::getenv(AVSHOW_ENV_SOFTWARE));
    OpenGLProbe probe;
    if (request != DisplayerRequest::Software)
        probe.contextMade = CGLPresenter::Probe(&probe.renderer, &probe.accelerated);
    const DisplayerChoice choice = ChooseDisplayer(request, probe);
    // Only this call sets g_d3dUnusable, so before it runs, windows open as AVSHOW_KIND_D3D unless
    // software is forced.
    g_d3dUnusable.store(choice.software ? 1 : 0);
    // A null or empty DISPLAY is logged as "(no DISPLAY)".
    const char* display = std::getenv("DISPLAY");
    KLOG(2, "video displayer on %s: %s, %s", display && *display ? display : "(no DISPLAY)",
         choice.software ? "software" : "OpenGL", choice.reason.c_str());
    return 0;
}

int32_t _AVSHOW_UnInitialize(void) {
    CGLPresenter::DropKept();
    return 1;
}

// Any nonzero value forces the software kind; windows already open keep their kind.
int32_t _AVSHOW_SetDdrawMode(int32_t force) {
    g_ddrawForced.store(force);
    return 0;
}

// Reports 1 until Initialize has found the hardware displayer unusable.
int32_t _AVSHOW_IsSupport(void) {
    return g_d3dUnusable.load() ? 0 : 1;
}

int32_t _AVSHOW_yv12_to_rgb24_c(uint8_t* dst, int32_t dstStride, const uint8_t* y, const uint8_t* u,
                                const uint8_t* v, int32_t yStride, int32_t uvStride, int32_t width,
                                int32_t height) {
    return XvidYv12ToRgb24(dst, dstStride, y, u, v, yStride, uvStride, width, height) ? AVSHOW_OK
                                                                                      : AVSHOW_FAIL;
}

int32_t _AVSHOW_DWOpenDraw(AVSHOW_HANDLE* handle) {
    if (!handle)
        return AVSHOW_FAIL;
    // Any one of the three flags makes the window AVSHOW_KIND_DD, otherwise it is AVSHOW_KIND_D3D.
    // A bad_alloc from make_shared or Add becomes AVSHOW_FAIL.
    const bool software =
        g_d3dUnusable.load() || g_ddrawForced.load() || SoftwareForcedByEnvironment();
    try {
        *handle = DrawWindows().Add(
            std::make_shared<DWHandle>(software ? AVSHOW_KIND_DD : AVSHOW_KIND_D3D));
    } catch (const std::bad_alloc&) {
        return AVSHOW_FAIL;
    }
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWCloseDraw(AVSHOW_HANDLE handle) {
    // Remove takes the window out of the table first, so later calls with this handle fail, while
    // an export that already holds the window keeps it alive until it returns.
    std::shared_ptr<DWHandle> window = DrawWindows().Remove(handle);
    if (!window)
        return AVSHOW_FAIL;
    // Release is called only on the D3D() part; the rest goes with the last shared owner.
    if (window->D3D())
        window->D3D()->Release();
    return AVSHOW_OK;
}

// Looks the handle up; the macro returns 1 from the export for an unknown one.
#define GET_WINDOW(h)                                        \
    std::shared_ptr<DWHandle> window = DrawWindows().Get(h); \
    if (!window)                                             \
    return AVSHOW_FAIL

int32_t _AVSHOW_DWSetHwnd(AVSHOW_HANDLE handle, AVSHOW_HWND hwnd) {
    GET_WINDOW(handle);
    // Calls go to D3D() when it is non-null and otherwise to DD(). The D3D() side takes the window
    // here and its size later in InitDraw.
    if (window->D3D())
        window->D3D()->Init(hwnd, 0, 0);
    else
        window->DD()->SetHwnd(hwnd);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetHwndEx(AVSHOW_HANDLE handle, AVSHOW_HWND hwnd, const AVShowRect* rect,
                            int32_t enable) {
    GET_WINDOW(handle);
    // A call that only DD() handles does nothing on a D3D() window and still returns AVSHOW_OK.
    if (window->DD())
        window->DD()->SetHwndEx(hwnd, rect, enable);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetIndex(AVSHOW_HANDLE handle, int32_t index) {
    GET_WINDOW(handle);
    if (window->DD())
        window->DD()->SetIndex(index);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWInitDraw(AVSHOW_HANDLE handle, int32_t width, int32_t height, int32_t useGdi) {
    GET_WINDOW(handle);
    // A displayer that failed to initialise reports it on its first draw.
    if (window->D3D())
        window->D3D()->Init(0, width, height);
    else
        window->DD()->Init(width, height, useGdi);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWFreeDraw(AVSHOW_HANDLE handle) {
    GET_WINDOW(handle);
    if (window->DD())
        window->DD()->Free();
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWAdjustedWnd(AVSHOW_HANDLE handle) {
    GET_WINDOW(handle);
    if (window->DD())
        window->DD()->AdjustWindow();
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWDrawYUV420(AVSHOW_HANDLE handle, const uint8_t* y, int32_t yStride,
                             const uint8_t* u, const uint8_t* v, int32_t uvStride, int32_t,
                             uint32_t timeLow, uint32_t timeHigh) {
    GET_WINDOW(handle);
    // Nothing may leave the library as an exception; running out of memory fails the draw.
    try {
        if (window->D3D())
            return window->DrawD3D(y, yStride, u, v, uvStride);
        // The two halves form one 64-bit time: timeHigh 1 and timeLow 5 give 4294967301.
        const int64_t time =
            static_cast<int64_t>((static_cast<uint64_t>(timeHigh) << 32) | timeLow);
        return window->DD()->Draw(y, yStride, u, v, uvStride, time);
    } catch (const std::bad_alloc&) {
        return AVSHOW_FAIL;
    }
}

int32_t _AVSHOW_DWSetOSDText(AVSHOW_HANDLE handle, int32_t slot, const char* text, int32_t x,
                             int32_t y, int32_t fromBottom, uint32_t colour) {
    GET_WINDOW(handle);
    if (window->D3D())
        window->D3D()->SetOSDText(slot, text, x, y, fromBottom, colour);
    else
        window->DD()->SetOSDText(slot, text, x, y, fromBottom, colour);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetPlayRect(AVSHOW_HANDLE handle, const AVShowRect* rect) {
    GET_WINDOW(handle);
    if (window->DD())
        window->DD()->SetPlayRect(rect);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetMirrorMode(AVSHOW_HANDLE handle, int32_t flags) {
    GET_WINDOW(handle);
    if (window->D3D())
        window->D3D()->SetMirrorMode(flags);
    else
        window->DD()->SetMirrorMode(flags);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetZoom(AVSHOW_HANDLE handle, int32_t x, int32_t y, int32_t level) {
    GET_WINDOW(handle);
    // View() exists on both kinds, so zoom, mosaic, offset and split calls act the same whichever
    // displayer the window uses.
    window->View().SetZoom(x, y, level);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetMosaics(AVSHOW_HANDLE handle, int32_t left, int32_t top, int32_t right,
                             int32_t bottom) {
    GET_WINDOW(handle);
    return window->View().SetMosaic(left, top, right, bottom);
}

int32_t _AVSHOW_DWSetRClickPt(AVSHOW_HANDLE handle, int32_t x, int32_t y) {
    GET_WINDOW(handle);
    return window->View().SetRClickPt(x, y);
}

int32_t _AVSHOW_DWUpdateMosaics(AVSHOW_HANDLE handle, int32_t add) {
    GET_WINDOW(handle);
    // UpdateMosaics is wrapped against bad_alloc, unlike the other View() calls.
    try {
        return window->View().UpdateMosaics(add);
    } catch (const std::bad_alloc&) {
        return AVSHOW_FAIL;
    }
}

int32_t _AVSHOW_DWSetOffsetStart(AVSHOW_HANDLE handle, int32_t pressed, int32_t x, int32_t y) {
    GET_WINDOW(handle);
    return window->View().SetOffsetStart(pressed, x, y);
}

int32_t _AVSHOW_DWSetOffsetEnd(AVSHOW_HANDLE handle, int32_t x, int32_t y) {
    GET_WINDOW(handle);
    return window->View().SetOffsetEnd(x, y);
}

int32_t _AVSHOW_DWSetDisplayCB(AVSHOW_HANDLE handle, void* user, DWDisplayCB callback) {
    GET_WINDOW(handle);
    if (window->DD())
        window->DD()->SetDisplayCallback(user, callback);
    return AVSHOW_OK;
}

int32_t _AVSHOW_DWSetDecCB(AVSHOW_HANDLE handle, void* user, DWDecCB callback) {
    GET_WINDOW(handle);
    if (window->DD())
        window->DD()->SetDecCallback(user, callback);
    return AVSHOW_OK;
}

int32_t _AVSHOW_IsDrawD3D(AVSHOW_HANDLE handle) {
    std::shared_ptr<DWHandle> window = DrawWindows().Get(handle);
    // Returns 0, not AVSHOW_FAIL, for an unknown handle.
    return window && window->D3D() ? 1 : 0;
}

int32_t _AVSHOW_SplitScreen(AVSHOW_HANDLE handle, int32_t value) {
    GET_WINDOW(handle);
    window->View().SplitScreen(value);
    return AVSHOW_OK;
}

int32_t _AVSHOW_InitDxva2Device(AVSHOW_HANDLE handle, void** device) {
    GET_WINDOW(handle);
    // A window without D3D() returns AVSHOW_OK and leaves device untouched.
    if (!window->D3D())
        return AVSHOW_OK;
    // No hardware-decoding device is shared with the engine yet.
    if (device)
        *device = nullptr;
    return AVSHOW_ERR_NOT_SUPPORTED;
}

int32_t _AVSHOW_Dxva2RetrieveData(AVSHOW_HANDLE handle, void*, void* surface) {
    GET_WINDOW(handle);
    // Only a D3D() window presents the surface and returns that result; others return AVSHOW_OK.
    return window->D3D() ? window->D3D()->PresentSurface(surface) : AVSHOW_OK;
}

int32_t _AVSHOW_SetColorParams(AVSHOW_HANDLE handle, int32_t, int32_t, int32_t, int32_t, int32_t) {
    GET_WINDOW(handle);
    // Neither displayer has colour controls to apply them to.
    return AVSHOW_FAIL;
}

int32_t _AVSHOW_GetColorParams(AVSHOW_HANDLE handle, int32_t*, int32_t*, int32_t*, int32_t*) {
    GET_WINDOW(handle);
    return AVSHOW_FAIL;
}

#undef GET_WINDOW

int32_t _AVSHOW_WVOpenWave(AVSHOW_HANDLE* handle) {
    if (!handle)
        return AVSHOW_FAIL;
    try {
        *handle = WaveOutputs().Add(std::make_shared<CWaveOutPlayer>());
    } catch (const std::bad_alloc&) {
        return AVSHOW_FAIL;
    }
    return AVSHOW_OK;
}

#define GET_WAVE(h)                                                \
    std::shared_ptr<CWaveOutPlayer> player = WaveOutputs().Get(h); \
    if (!player)                                                   \
    return AVSHOW_FAIL

int32_t _AVSHOW_WVSetWaveFormat(AVSHOW_HANDLE handle, const void* format, int32_t bufferSize) {
    GET_WAVE(handle);
    // A false from SetFormat becomes AVSHOW_FAIL.
    return player->SetFormat(format, bufferSize) ? AVSHOW_OK : AVSHOW_FAIL;
}

int32_t _AVSHOW_WVSetWriteWaveCB(AVSHOW_HANDLE handle, void* user, WVWriteWaveCB callback) {
    GET_WAVE(handle);
    player->SetWriteCallback(user, callback);
    return AVSHOW_OK;
}

int32_t _AVSHOW_WVPlayWave(AVSHOW_HANDLE handle) {
    GET_WAVE(handle);
    try {
        // Only kStartFailed counts as failure; every other result of Play returns AVSHOW_OK.
        return player->Play() == CWaveOutPlayer::kStartFailed ? AVSHOW_FAIL : AVSHOW_OK;
    } catch (const std::bad_alloc&) {
        return AVSHOW_FAIL;
    }
}

int32_t _AVSHOW_WVStopWave(AVSHOW_HANDLE handle) {
    GET_WAVE(handle);
    player->Stop();
    return AVSHOW_OK;
}

int32_t _AVSHOW_WVPauseWave(AVSHOW_HANDLE handle, int32_t pause) {
    GET_WAVE(handle);
    player->Pause(pause);
    return AVSHOW_OK;
}

int32_t _AVSHOW_WVSetVolume(AVSHOW_HANDLE handle, int32_t volume) {
    GET_WAVE(handle);
    player->SetVolume(volume);
    return AVSHOW_OK;
}

int32_t _AVSHOW_WVCloseWave(AVSHOW_HANDLE handle) {
    // The player leaves the table before Stop, so no new call can reach it through this handle.
    std::shared_ptr<CWaveOutPlayer> player = WaveOutputs().Remove(handle);
    if (!player)
        return AVSHOW_FAIL;
    player->Stop();
    return AVSHOW_OK;
}

#undef GET_WAVE

}  // extern "C"
