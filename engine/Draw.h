#pragma once

#include <cstdint>

#include "AVShow.h"

// One draw window of the display library for a channel: a thin wrapper whose operations
// pass the window's handle first and return the library's result unchanged.
class CDraw {
public:
    // Colours of the watermark text (0x00BBGGRR): white for a valid frame, red otherwise.
    static constexpr uint32_t kWaterMarkValid = 0xFFFFFF;
    static constexpr uint32_t kWaterMarkInvalid = 0x0000FF;
    static constexpr int kWaterMarkSlot = 5;

    CDraw();
    virtual ~CDraw();
    CDraw(const CDraw&) = delete;
    CDraw& operator=(const CDraw&) = delete;

    AVSHOW_HANDLE Handle() const { return m_handle; }

    int SetHwnd(AVSHOW_HWND window);
    // False for a channel without a window: its pictures are decoded, never drawn.
    bool HasWindow() const { return m_window != 0; }
    int SetIndex(int index);
    int InitDraw(int width, int height);
    int FreeDraw();
    int AdjustedWnd();
    int DrawYUV420(const uint8_t* y, int yPitch, const uint8_t* u, const uint8_t* v, int uvPitch,
                   int value, uint32_t timeLow, uint32_t timeHigh);
    int SetOSDText(int slot, const char* text, int x, int y, int fromBottom, uint32_t colour);
    // The watermark verdict in text slot 5, 20 pixels from the left and 10 from the top.
    int SetWaterMarkText(const char* text, int valid);
    int SetPlayRect(const AVShowRect* rect);
    int SetMirrorMode(int mode);
    int SetZoom(int x, int y, int level);
    int SetMosaics(AVShowRect rect);
    int SetRClickPt(int x, int y);
    int UpdateMosaics(int add);
    int SetOffsetStart(int pressed, int x, int y);
    int SetOffsetEnd(int x, int y);
    int SplitScreen(int value);
    int SetDisplayCB(void* user, DWDisplayCB callBack);
    int IsDrawD3D();
    int InitDxva2Device(void** device);
    int Dxva2RetrieveData(void* surface);

private:
    AVSHOW_HANDLE m_handle = 0;
    AVSHOW_HWND m_window = 0;
};
