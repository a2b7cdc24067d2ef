#pragma once

#include <cstdint>
#include <memory>

#include "AVShow.h"
#include "D3DDisplayer.h"
#include "DirectDraw.h"

// A draw window as the exports see it: its kind and its displayer. A hardware window whose
// draw fails shows that picture through a software displayer of its own and tries the
// hardware again with the next one; other windows are not affected.
class DWHandle {
public:
    explicit DWHandle(int kind);

    int Kind() const { return m_kind; }
    D3DDisplayer* D3D() const { return m_d3d.get(); }
    CDirectDraw* DD() const { return m_dd.get(); }
    // The operator's zoom, drag and mosaics of whichever displayer the window has.
    CDisplayView& View() const { return m_d3d ? m_d3d->View() : m_dd->View(); }
    int DrawD3D(const uint8_t* y, int strideY, const uint8_t* u, const uint8_t* v, int strideUV);
    // Whether the last hardware draw fell back to software.
    bool LastDrawFellBack() const { return m_fellBack; }

private:
    const int m_kind;
    std::unique_ptr<D3DDisplayer> m_d3d;
    std::unique_ptr<CDirectDraw> m_dd;
    std::unique_ptr<CDirectDraw> m_fallback;
    CMutexLock m_fallbackLock;
    bool m_fellBack = false;
};
