#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FrameProcessor.h"
#include "MutexLock.h"

// What the operator does to the view of a draw window, the same for both displayers: the
// digital zoom with dragging, the mosaic masks (drawn, selected by a right click, added and
// deleted) and the split-screen value; and the run of a picture through the frame processor
// with them. The operator's points are in per mille of the shown picture: the displayer gives
// its mirror and rotation flags as the window shows them, which map the points onto the frame.
// Setters may run on any thread while the displayer's own drawing thread processes pictures.
class CDisplayView {
public:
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

    explicit CDisplayView(std::function<int()> shownFlags);
    CDisplayView(const CDisplayView&) = delete;
    CDisplayView& operator=(const CDisplayView&) = delete;

    void SetZoom(int x, int y, int level);
    int SetMosaic(int left, int top, int right, int bottom);
    int SetRClickPt(int x, int y);
    int UpdateMosaics(int add);
    void SplitScreen(int value);
    int SetOffsetStart(int pressed, int x, int y);
    int SetOffsetEnd(int x, int y);
    ViewState GetViewState() const;

    // Starts a picture: copies the view into `p` (whose size and flags are set) and works
    // out the zoom crop; the last processed picture is forgotten.
    void Begin(FrameProcParams& p);
    // Whether the view itself asks for the picture to be reworked: a zoom or a mosaic.
    static bool Reworks(const FrameProcParams& p);
    // Runs the frame processor over the picture in `p` into the work buffers (made for the
    // first picture that needs them) and keeps the result as the last processed picture;
    // false when the buffers cannot be made.
    bool Process(FrameProcParams& p);
    // The last processed picture (YV12, pitch = width) and the part of it the window shows:
    // there after Process, null after a Begin without it; valid until the next Begin or Free.
    const uint8_t* LastProcessed(UnitRect* shownCrop) const;
    void Free();

private:
    const std::function<int()> m_shownFlags;
    mutable CMutexLock m_lock;  // the view state
    ViewState m_state;
    std::vector<uint8_t> m_bufferA;
    std::vector<uint8_t> m_bufferB;
    const uint8_t* m_lastProcessed = nullptr;
    UnitRect m_lastCrop;
};
