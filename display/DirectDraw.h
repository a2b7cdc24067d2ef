#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AVShow.h"
#include "DisplayView.h"
#include "FrameProcessor.h"
#include "MutexLock.h"
#include "OSDTextSlot.h"
#include "OsdFont.h"

class CXImageTarget;

// The software displayer: converts each picture to 32-bit RGB, draws the on-screen texts
// into it, hands it to the display callback and puts it into the window (MIT-SHM when the
// server offers it, plain XPutImage otherwise), mirrored or rotated at that last step.
// The operator's digital zoom with dragging and mosaic masks rework the picture first, as
// on the hardware displayer (see CDisplayView).
// Mode 0 stands where the DirectDraw surface modes stood (callback before texts, every
// rotation, the picture fills the window); mode 3 where GDI stood (texts before callback,
// no 90/270-degree rotation, letterbox with the aspect flag).
class CDirectDraw {
public:
    enum Mode { kModeSurface = 0, kModeGdi = 3 };
    // Draw results besides 0.
    static constexpr int kNotReady = -1;
    static constexpr int kNoSurface = -9;
    static constexpr int kPutFailed = -3;

    CDirectDraw();
    virtual ~CDirectDraw();
    CDirectDraw(const CDirectDraw&) = delete;
    CDirectDraw& operator=(const CDirectDraw&) = delete;

    void SetHwnd(uint32_t window);
    void SetHwndEx(uint32_t window, const AVShowRect* rect, int enable);
    void SetIndex(int index);
    void SetDisplayCallback(void* user, DWDisplayCB callback);
    void SetDecCallback(void* user, DWDecCB callback);
    void SetMirrorMode(int flags);
    void SetOSDText(int slot, const char* text, int x, int y, int fromBottom, uint32_t colour);
    void SetPlayRect(const AVShowRect* rect);
    void AdjustWindow();
    int Init(int width, int height, int useGdi);
    void Free();
    int Draw(const uint8_t* y, int strideY, const uint8_t* u, const uint8_t* v, int strideUV,
             int64_t time);
    // The same with separate chroma strides.
    int DrawPlanes(const uint8_t* y, int strideY, const uint8_t* u, int strideU, const uint8_t* v,
                   int strideV, int64_t time);

    // The operator's zoom, drag and mosaics, as on the hardware displayer.
    CDisplayView& View() { return m_view; }

    int GetMode() const { return m_mode; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool IsInit() const { return m_initialised; }
    bool GetPlayRect(AVShowRect* rect) const;
    // The window is given each picture without waiting for the X server; this waits until
    // the server has shown every picture drawn so far (before the window is read back, or
    // drawn on through another connection).
    void WaitUntilShown();
    // Whether the last put went through shared memory.
    bool UsedSharedMemory() const;
    // Tests turn shared memory off to exercise the plain put.
    static void DisableSharedMemory(bool disable);

private:
    // The mirror and rotation flags as the window shows them (the GDI mode turns only by
    // half), which map the operator's points onto the picture.
    int ShownFlags() const;
    bool HasDisplayCallback();
    // The picture converted whole, for the display callback and under the texts; made at the
    // first picture that needs it.
    uint8_t* WholePicture();
    // Writes the texts on the whole picture.
    void DrawTexts();
    // With `areas`, only the parts of the whole picture that the texts cover within `source`
    // are converted from the planes first; those parts are stored in `areas` (one per text at
    // most) and counted in the result.
    int DrawTexts(const uint8_t* y, int strideY, const uint8_t* u, int strideU, const uint8_t* v,
                  int strideV, const PixelRect& source, PixelRect* areas);
    void CallDisplayCallback(uint8_t* pixels, int64_t time, int targetW, int targetH);

    CMutexLock m_drawLock;   // one picture at a time
    CMutexLock m_stateLock;  // settings shared with the setters' thread
    CMutexLock m_callbackLock;

    uint32_t m_window = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_initialised = false;
    bool m_freed = false;  // objects released: no drawing until the next Init
    int m_mode = kModeSurface;
    int m_useGdi = 0;
    int m_enabled = 1;
    int m_index = 0;
    int m_flags = 0;
    AVShowRect m_target{};       // in window pixels
    bool m_targetGiven = false;  // set by SetHwndEx with a rectangle
    bool m_targetDirty = true;   // read the window's size at the next draw
    AVShowRect m_playRect{};
    bool m_playRectValid = false;
    OSDTextSlot m_slots[AVSHOW_OSD_SLOTS];
    DWDisplayCB m_displayCB = nullptr;
    void* m_displayUser = nullptr;
    DWDecCB m_decCB = nullptr;
    void* m_decUser = nullptr;

    std::vector<uint8_t> m_picture;  // width * height * 4 once needed
    std::vector<uint8_t> m_packed;   // for the decoded-picture callback
    CDisplayView m_view{[this] { return ShownFlags(); }};
    std::vector<uint8_t> m_zoomed;  // the zoomed part over the whole picture, once needed
    COsdFont m_font;
    // Texts rendered with the font of m_renderedFontHeight x m_renderedFontWidth.
    COsdFont::Bitmap m_textBitmaps[AVSHOW_OSD_SLOTS];
    std::string m_renderedText[AVSHOW_OSD_SLOTS];
    int m_renderedFontHeight = -1;
    int m_renderedFontWidth = -1;
    std::unique_ptr<CXImageTarget> m_out;
};
