#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BaseDisplayer.h"
#include "DisplayView.h"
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

    // Surfaces of hardware decoding are not presented here.
    int PresentSurface(void* surface);

    // The operator's zoom, drag and mosaics.
    CDisplayView& View() { return m_view; }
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
    CDisplayView m_view{[this] { return GetMirrorMode(); }};

    CGLPresenter m_gl;
    COsdFont m_font;
    COsdFont::Bitmap m_textBitmaps[AVSHOW_OSD_SLOTS];
    std::string m_renderedText[AVSHOW_OSD_SLOTS];
    uint64_t m_textVersion[AVSHOW_OSD_SLOTS] = {};
    int m_renderedFontHeight = -1;
    int m_renderedFontWidth = -1;
};
