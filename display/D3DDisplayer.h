#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseDisplayer.h"
#include "FrameProcessor.h"
#include "GLPresenter.h"
#include "OsdFont.h"

// The hardware displayer of a draw window (OpenGL through GLX here): each picture goes
// through the frame processor (zoom crop, mosaics, rotation, mirror) in memory, then to the
// window through CGLPresenter with the on-screen texts on top. It also keeps the state of
// the digital zoom with dragging and of the mosaic masks the operator draws.
class D3DDisplayer : public BaseDisplayer {
public:
    D3DDisplayer();
    ~D3DDisplayer() override;

    int Init(uint32_t window, int width, int height) override;
    int Release() override;
    int DrawYUV(const uint8_t* y, int strideY, const uint8_t* u, int strideU, const uint8_t* v,
                int strideV) override;

    void SetZoom(int x, int y, int level);
    int SetMosaic(int left, int top, int right, int bottom);
    int SetRClickPt(int x, int y);
    int UpdateMosaics(int add);
    void SplitScreen(int value);
    int SetOffsetStart(int pressed, int x, int y);
    int SetOffsetEnd(int x, int y);
    // Surfaces of hardware decoding are not presented here.
    int PresentSurface(void* surface);

    // The zoom, drag and mosaic state.
    struct ViewState {
        int zoomLevel = 1;
        int originX = 0;
        int originY = 0;
        int dragActive = 0;
        int dragStartX = 0, dragStartY = 0;
        int dragCurrentX = 0, dragCurrentY = 0;
        MosaicRect pending;
        int pendingValid = 0;
        std::vector<MosaicRect> mosaics;
        int rclickX = 0, rclickY = 0;
        int selected = -1;
        int splitScreen = 0;
    };
    ViewState GetViewState() const;
    // The font size for the current picture (height, width), as the texts are drawn.
    void GetFontSize(int* height, int* width) const;
    const std::string& Renderer() const { return m_gl.Renderer(); }
    // The last processed picture (YV12, pitch = width) and the part of it the window shows:
    // there after a draw that reworked the picture or failed (null after a plain draw that
    // succeeded); valid until the next draw, new size or release.
    const uint8_t* LastProcessed(UnitRect* shownCrop) const;
    // Held across a draw and the reading of LastProcessed, so that no other thread frees the
    // picture in between.
    CMutexLock* DrawLock() { return &m_drawLock; }

private:
    void ReleaseLocked();
    // Runs the frame processor over the picture in `p` into the work buffers (made for the
    // first picture that needs them), keeps the result as the last processed picture and
    // gives its planes; false when the buffers cannot be made.
    bool ProcessedPlanes(FrameProcParams& p, CGLPresenter::Planes* planes);

    CMutexLock m_drawLock;
    mutable CMutexLock m_viewLock;
    ViewState m_view;
    std::vector<uint8_t> m_bufferA;
    std::vector<uint8_t> m_bufferB;
    const uint8_t* m_lastProcessed = nullptr;
    UnitRect m_lastCrop;

    CGLPresenter m_gl;
    COsdFont m_font;
    COsdFont::Bitmap m_textBitmaps[AVSHOW_OSD_SLOTS];
    std::string m_renderedText[AVSHOW_OSD_SLOTS];
    uint64_t m_textVersion[AVSHOW_OSD_SLOTS] = {};
    int m_renderedFontHeight = -1;
    int m_renderedFontWidth = -1;
};
