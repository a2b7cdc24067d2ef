/*
 * Keeps the operator's view on a 0 to 1000 scale in both directions under m_lock: zoom origin and
 * level, drag, pending and committed mosaics, and the right-click selection. Each setter reads the
 * shown flags before the lock, then maps window points through the current origin and zoom. For
 * each picture, Begin copies the state into the frame parameters and resets the last result.
 * Process runs only when Reworks says so. LastProcessed stays valid until the next Begin or Free.
 */
#include "DisplayView.h"

#include <new>
#include <utility>

#include "AutoLock.h"

namespace {

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool IsZoomed(int level) {
    // Levels 2 to 8 are whole factors; 101 to 799 are hundredths of a factor.
    return (level >= 2 && level <= 8) || (level >= 101 && level <= 799);
}

}  // namespace

CDisplayView::CDisplayView(std::function<int()> shownFlags) : m_shownFlags(std::move(shownFlags)) {}

CDisplayView::ViewState CDisplayView::GetViewState() const {
    CAutoLock lock(&m_lock);
    return m_state;
}

void CDisplayView::SetZoom(int x, int y, int level) {
    const int flags = m_shownFlags();
    CAutoLock lock(&m_lock);
    ViewState& s = m_state;
    // For example, 200 becomes 2 and 100 becomes 1, which resets the view.
    if (level >= 100 && level % 100 == 0)
        level /= 100;
    if (level == 1) {
        s.originX = s.originY = 0;
        s.zoomLevel = 1;
        return;
    }
    int span;
    if (level > 8) {
        if (level < 101 || level > 799)
            return;
        // Level 150 shows a span of 666. Level 4 shows 1000 / 4 = 250.
        span = 100000 / level;
    } else if (level >= 2) {
        if (level == 8 && s.zoomLevel == 8)
            return;
        span = 1000 / level;
    } else {
        return;  // levels of 0 and below change nothing
    }
    // Maps through the old origin and zoom. A point at x 500 with level 4 gives origin 375. A
    // point at x 900 gives 775, clamped to 750.
    MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
    s.originX = Clamp(x - span / 2, 0, 1000 - span);
    s.originY = Clamp(y - span / 2, 0, 1000 - span);
    s.zoomLevel = level;
}

int CDisplayView::SetMosaic(int left, int top, int right, int bottom) {
    const int flags = m_shownFlags();
    CAutoLock lock(&m_lock);
    ViewState& s = m_state;
    MosaicRect r{left, top, right, bottom};
    MapViewRect(s.originX, s.originY, s.zoomLevel, flags, &r);
    s.pending = r;
    // An inverted or empty rectangle is stored but marked invalid, returns 1, and is never
    // committed.
    s.pendingValid = r.right > r.left && r.bottom > r.top;
    return s.pendingValid ? 0 : 1;
}

int CDisplayView::SetRClickPt(int x, int y) {
    const int flags = m_shownFlags();
    CAutoLock lock(&m_lock);
    ViewState& s = m_state;
    s.selected = -1;
    MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
    s.rclickX = x;
    s.rclickY = y;
    for (size_t i = 0; i < s.mosaics.size(); ++i) {
        const MosaicRect& m = s.mosaics[i];
        // Half-open bounds. The first mosaic that contains the point is selected.
        if (m.left <= x && x < m.right && m.top <= y && y < m.bottom) {
            s.selected = static_cast<int>(i);
            break;
        }
    }
    return s.selected >= 0 ? 0 : 1;
}

int CDisplayView::UpdateMosaics(int add) {
    CAutoLock lock(&m_lock);
    ViewState& s = m_state;
    // Adding commits the pending rectangle only if it is valid. Removing drops the selected
    // mosaic, and either way the selection or pending rectangle is cleared.
    if (add) {
        if (s.pendingValid)
            s.mosaics.push_back(s.pending);
        s.pending = MosaicRect{};
        s.pendingValid = 0;
    } else {
        if (s.selected >= 0 && s.selected < static_cast<int>(s.mosaics.size()))
            s.mosaics.erase(s.mosaics.begin() + s.selected);
        s.selected = -1;
    }
    return 0;
}

void CDisplayView::SplitScreen(int value) {
    CAutoLock lock(&m_lock);
    m_state.splitScreen = value;
}

int CDisplayView::SetOffsetStart(int pressed, int x, int y) {
    const int flags = m_shownFlags();
    CAutoLock lock(&m_lock);
    ViewState& s = m_state;
    const bool zoomed = IsZoomed(s.zoomLevel);
    s.dragActive = 0;
    // A press outside a zoom starts nothing and returns 1.
    if (pressed && zoomed) {
        MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
        s.dragActive = pressed;
        s.dragStartX = s.dragCurrentX = x;
        s.dragStartY = s.dragCurrentY = y;
    }
    if (!s.dragActive && zoomed) {
        const int span = ZoomSpan(s.zoomLevel);
        // A release moves the origin by the drag. Dragging x from 500 to 450 moves the origin 50
        // to the right, within the span's limits.
        s.originX = Clamp(s.originX + s.dragStartX - s.dragCurrentX, 0, 1000 - span);
        s.originY = Clamp(s.originY + s.dragStartY - s.dragCurrentY, 0, 1000 - span);
        // Committed: a further release without a new press moves nothing.
        s.dragStartX = s.dragCurrentX;
        s.dragStartY = s.dragCurrentY;
    }
    return s.dragActive != pressed ? 1 : 0;
}

int CDisplayView::SetOffsetEnd(int x, int y) {
    const int flags = m_shownFlags();
    CAutoLock lock(&m_lock);
    ViewState& s = m_state;
    // Movements are recorded only while a press is active.
    if (!s.dragActive)
        return 0;
    MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
    s.dragCurrentX = x;
    s.dragCurrentY = y;
    return 0;
}

void CDisplayView::Begin(FrameProcParams& p) {
    {
        CAutoLock lock(&m_lock);
        const ViewState& s = m_state;
        p.dragActive = s.dragActive;
        p.dragStartX = s.dragStartX;
        p.dragStartY = s.dragStartY;
        p.dragCurrentX = s.dragCurrentX;
        p.dragCurrentY = s.dragCurrentY;
        p.zoomLevel = s.zoomLevel;
        p.originX = s.originX;
        p.originY = s.originY;
        p.pending = s.pending;
        p.pendingValid = s.pendingValid;
        p.mosaics = s.mosaics;
        p.rclickX = s.rclickX;
        p.rclickY = s.rclickY;
        p.selected = s.selected;
        p.splitScreen = s.splitScreen;
    }
    ComputeCrop(p);
    // A draw that does no rework then reports no processed picture.
    m_lastProcessed = nullptr;
    m_lastCrop = p.shownCrop;
}

bool CDisplayView::Reworks(const FrameProcParams& p) {
    return p.zoomed || p.pendingValid || !p.mosaics.empty();
}

bool CDisplayView::Process(FrameProcParams& p) {
    const size_t area = static_cast<size_t>(p.width) * p.height;
    // Both buffers are three times the area and are reallocated only when the size changes. If
    // allocation fails, both are freed and false is returned.
    if (m_bufferA.size() != area * 3) {
        try {
            m_bufferA.assign(area * 3, 0);
            m_bufferB.assign(area * 3, 0);
        } catch (const std::bad_alloc&) {
            Free();
            return false;
        }
    }
    p.bufferA = m_bufferA.data();
    p.bufferB = m_bufferB.data();
    ProcessFrame(p);
    m_lastProcessed = p.processed;
    return true;
}

const uint8_t* CDisplayView::LastProcessed(UnitRect* shownCrop) const {
    if (shownCrop)
        *shownCrop = m_lastCrop;
    return m_lastProcessed;
}

void CDisplayView::Free() {
    std::vector<uint8_t>().swap(m_bufferA);
    std::vector<uint8_t>().swap(m_bufferB);
    m_lastProcessed = nullptr;
}
