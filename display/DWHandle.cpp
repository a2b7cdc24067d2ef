#include "DWHandle.h"

#include <cmath>

#include "AutoLock.h"

DWHandle::DWHandle(int kind) : m_kind(kind) {
    if (kind == AVSHOW_KIND_D3D)
        m_d3d = std::make_unique<D3DDisplayer>();
    else
        m_dd = std::make_unique<CDirectDraw>();
}

int DWHandle::DrawD3D(const uint8_t* y, int strideY, const uint8_t* u, const uint8_t* v,
                      int strideUV) {
    CAutoLock lock(&m_fallbackLock);
    // The software copy below reads the hardware displayer's work buffers.
    CAutoLock draw(m_d3d->DrawLock());
    m_fellBack = false;
    const int result = m_d3d->DrawYUV(y, strideY, u, strideUV, v, strideUV);
    if (result == 0 || result == AVSHOW_ERR_NOT_INIT || result == AVSHOW_ERR_BAD_ARG)
        return result;

    // The picture has been processed (zoom, mosaics, rotation, mirror): show that, cropped
    // to what the window would have shown.
    UnitRect crop;
    const uint8_t* processed = m_d3d->LastProcessed(&crop);
    const int w = m_d3d->GetWidth(), h = m_d3d->GetHeight();
    if (!processed || w <= 0 || h <= 0)
        return result;
    if (!m_fallback)
        m_fallback = std::make_unique<CDirectDraw>();
    CDirectDraw& dd = *m_fallback;
    dd.SetHwnd(m_d3d->GetWindow());
    if (!dd.IsInit() || dd.GetWidth() != w || dd.GetHeight() != h)
        dd.Init(w, h, 0);
    dd.SetMirrorMode(0);
    OSDTextSlot slots[AVSHOW_OSD_SLOTS];
    m_d3d->CopyOSDText(slots);
    for (int i = 0; i < AVSHOW_OSD_SLOTS; ++i)
        dd.SetOSDText(i, slots[i].text, slots[i].x, slots[i].y, slots[i].fromBottom,
                      slots[i].colour);
    const AVShowRect rect{static_cast<int32_t>(std::lround(crop.left * w)),
                          static_cast<int32_t>(std::lround(crop.top * h)),
                          static_cast<int32_t>(std::lround(crop.right * w)),
                          static_cast<int32_t>(std::lround(crop.bottom * h))};
    dd.SetPlayRect(rect.left == 0 && rect.top == 0 && rect.right == w && rect.bottom == h ? nullptr
                                                                                          : &rect);
    const size_t area = static_cast<size_t>(w) * h;
    const int fallback =
        dd.DrawPlanes(processed, w, processed + area * 5 / 4, w / 2, processed + area, w / 2, 0);
    if (fallback != 0)
        return result;
    // The hardware draws the next picture on a connection of its own: this one must be on
    // the screen first, or it could come after it.
    dd.WaitUntilShown();
    m_fellBack = true;
    return 0;
}
