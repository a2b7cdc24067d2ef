/*
 * Wraps one display-library draw handle, opened in the constructor and closed in the destructor.
 * Each operation forwards to the library with that handle first and returns the library's result
 * unchanged. SetHwnd also remembers the window, so HasWindow can tell a drawn channel from one
 * that is only decoded.
 */
#include "Draw.h"

CDraw::CDraw() {
    _AVSHOW_DWOpenDraw(&m_handle);
}

CDraw::~CDraw() {
    _AVSHOW_DWCloseDraw(m_handle);
    // Cleared after closing, so the object no longer holds the closed handle.
    m_handle = 0;
}

int CDraw::SetHwnd(AVSHOW_HWND window) {
    // Stored before the library call and whatever it returns, so HasWindow follows the last window
    // asked for.
    m_window = window;
    return _AVSHOW_DWSetHwnd(m_handle, window);
}

int CDraw::SetIndex(int index) {
    return _AVSHOW_DWSetIndex(m_handle, index);
}

int CDraw::InitDraw(int width, int height) {
    // The fourth argument is always passed as 0; only the size varies.
    return _AVSHOW_DWInitDraw(m_handle, width, height, 0);
}

int CDraw::FreeDraw() {
    return _AVSHOW_DWFreeDraw(m_handle);
}

int CDraw::AdjustedWnd() {
    return _AVSHOW_DWAdjustedWnd(m_handle);
}

int CDraw::DrawYUV420(const uint8_t* y, int yPitch, const uint8_t* u, const uint8_t* v, int uvPitch,
                      int value, uint32_t timeLow, uint32_t timeHigh) {
    return _AVSHOW_DWDrawYUV420(m_handle, y, yPitch, u, v, uvPitch, value, timeLow, timeHigh);
}

int CDraw::SetOSDText(int slot, const char* text, int x, int y, int fromBottom, uint32_t colour) {
    return _AVSHOW_DWSetOSDText(m_handle, slot, text, x, y, fromBottom, colour);
}

int CDraw::SetWaterMarkText(const char* text, int valid) {
    // Fixed slot and place. A nonzero valid picks kWaterMarkValid, and 0 picks kWaterMarkInvalid.
    return _AVSHOW_DWSetOSDText(m_handle, kWaterMarkSlot, text, 20, 10, 0,
                                valid ? kWaterMarkValid : kWaterMarkInvalid);
}

int CDraw::SetPlayRect(const AVShowRect* rect) {
    return _AVSHOW_DWSetPlayRect(m_handle, rect);
}

int CDraw::SetMirrorMode(int mode) {
    return _AVSHOW_DWSetMirrorMode(m_handle, mode);
}

int CDraw::SetZoom(int x, int y, int level) {
    return _AVSHOW_DWSetZoom(m_handle, x, y, level);
}

int CDraw::SetMosaics(AVShowRect rect) {
    // The rectangle is taken by value and handed over as its four edges: left, top, right, bottom.
    return _AVSHOW_DWSetMosaics(m_handle, rect.left, rect.top, rect.right, rect.bottom);
}

int CDraw::SetRClickPt(int x, int y) {
    return _AVSHOW_DWSetRClickPt(m_handle, x, y);
}

int CDraw::UpdateMosaics(int add) {
    return _AVSHOW_DWUpdateMosaics(m_handle, add);
}

int CDraw::SetOffsetStart(int pressed, int x, int y) {
    return _AVSHOW_DWSetOffsetStart(m_handle, pressed, x, y);
}

int CDraw::SetOffsetEnd(int x, int y) {
    return _AVSHOW_DWSetOffsetEnd(m_handle, x, y);
}

int CDraw::SplitScreen(int value) {
    return _AVSHOW_SplitScreen(m_handle, value);
}

int CDraw::SetDisplayCB(void* user, DWDisplayCB callBack) {
    return _AVSHOW_DWSetDisplayCB(m_handle, user, callBack);
}

int CDraw::IsDrawD3D() {
    return _AVSHOW_IsDrawD3D(m_handle);
}

int CDraw::InitDxva2Device(void** device) {
    return _AVSHOW_InitDxva2Device(m_handle, device);
}

int CDraw::Dxva2RetrieveData(void* surface) {
    // The same surface pointer is passed as both surface arguments of the library call.
    return _AVSHOW_Dxva2RetrieveData(m_handle, surface, surface);
}
