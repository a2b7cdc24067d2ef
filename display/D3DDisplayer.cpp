#include "D3DDisplayer.h"

#include <algorithm>
#include <new>

#include "AutoLock.h"

namespace {

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool IsZoomed(int level) {
    return (level >= 2 && level <= 8) || (level >= 101 && level <= 799);
}

}  // namespace

D3DDisplayer::D3DDisplayer() = default;

D3DDisplayer::~D3DDisplayer() {
    CAutoLock draw(&m_drawLock);
    ReleaseLocked();
}

int D3DDisplayer::Init(uint32_t window, int width, int height) {
    CAutoLock draw(&m_drawLock);
    if (window)
        m_window = window;
    if (width <= 0 || height <= 0)
        return 0;
    // The chroma planes cover pairs of pixels: an odd last row or column is left out.
    width &= ~1;
    height &= ~1;
    if (width < 2 || height < 2 || width > kMaxPictureSide || height > kMaxPictureSide)
        return 0;
    if (m_initialised && width == m_width && height == m_height)
        return 0;
    // A new size replaces every object made for the old one, the font included.
    if (m_initialised)
        ReleaseLocked();
    m_width = width;
    m_height = height;
    // The frame processor's work buffers are made when a picture first needs them.
    if (!m_gl.Open())
        return AVSHOW_ERR_INIT_FAILED;
    m_initialised = true;
    return 0;
}

int D3DDisplayer::Release() {
    CAutoLock draw(&m_drawLock);
    ReleaseLocked();
    return 0;
}

void D3DDisplayer::ReleaseLocked() {
    m_initialised = false;
    m_gl.Release();
    std::vector<uint8_t>().swap(m_bufferA);
    std::vector<uint8_t>().swap(m_bufferB);
    m_lastProcessed = nullptr;
    for (auto& bitmap : m_textBitmaps)
        bitmap = COsdFont::Bitmap{};
    for (auto& text : m_renderedText)
        text.clear();
    m_renderedFontHeight = m_renderedFontWidth = -1;
}

void D3DDisplayer::GetFontSize(int* height, int* width) const {
    CAutoLock lock(&m_osdLock);
    *height = m_width / 320 * m_fontHeight;
    *width = m_height / 240 * m_fontWidth;
}

int D3DDisplayer::DrawYUV(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                          const uint8_t* v, int strideV) {
    CAutoLock draw(&m_drawLock);
    if (!m_initialised)
        return AVSHOW_ERR_NOT_INIT;
    if (!y || !u || !v)
        return AVSHOW_ERR_BAD_ARG;

    FrameProcParams p;
    {
        CAutoLock lock(&m_viewLock);
        const ViewState& s = m_view;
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
    p.window = m_window;
    p.width = m_width;
    p.height = m_height;
    p.flags = GetMirrorMode();
    p.srcY = y;
    p.strideY = strideY;
    p.srcU = u;
    p.strideU = strideU;
    p.srcV = v;
    p.strideV = strideV;
    p.dstPitch = m_width;
    ComputeCrop(p);
    // Rotation, mirror and mosaics rework the picture in memory; without them the decoder's
    // planes are uploaded as they stand (a zoom only chooses the part drawn).
    const bool reworked = RotationOf(p.flags) || MirrorOf(p.flags) || p.pendingValid ||
                          !p.mosaics.empty() || strideY < m_width || strideU < m_width / 2 ||
                          strideV < m_width / 2;
    CGLPresenter::Planes planes{y, strideY, u, strideU, v, strideV};
    m_lastProcessed = nullptr;
    if (reworked && !ProcessedPlanes(p, &planes))
        return AVSHOW_ERR_DRAW_FAILED;
    m_lastCrop = p.shownCrop;

    // On-screen texts, rendered again only when their text or the font changes.
    OSDTextSlot slots[AVSHOW_OSD_SLOTS];
    CopyOSDText(slots);
    int fontHeight, fontWidth;
    GetFontSize(&fontHeight, &fontWidth);
    char face[sizeof m_fontFace];
    {
        CAutoLock lock(&m_osdLock);
        std::copy(std::begin(m_fontFace), std::end(m_fontFace), face);
    }
    CGLPresenter::Text texts[AVSHOW_OSD_SLOTS];
    int count = 0;
    const bool fontChanged = fontHeight != m_renderedFontHeight || fontWidth != m_renderedFontWidth;
    bool fontReady = !fontChanged && m_font.IsReady();
    for (int i = 0; i < AVSHOW_OSD_SLOTS; ++i) {
        const OSDTextSlot& s = slots[i];
        if (!s.text[0])
            continue;
        if (!fontReady) {
            fontReady = m_font.SetFont(face, fontHeight, fontWidth);
            if (!fontReady)
                break;
            m_renderedFontHeight = fontHeight;
            m_renderedFontWidth = fontWidth;
            for (auto& text : m_renderedText)
                text.clear();
        }
        if (m_renderedText[i] != s.text || m_textBitmaps[i].alpha.empty()) {
            m_font.Render(s.text, &m_textBitmaps[i]);
            m_renderedText[i] = s.text;
            ++m_textVersion[i];
        }
        CGLPresenter::Text& t = texts[count++];
        t.bitmap = &m_textBitmaps[i];
        t.x = s.x;
        t.y = s.Top(m_height);
        t.colour = s.colour;
        t.version = m_textVersion[i] * AVSHOW_OSD_SLOTS + i;
    }
    const int result =
        m_gl.Draw(m_window, planes, m_width, m_height, p.shownCrop, p.flags, texts, count);
    // A failed draw is shown through software from the processed picture.
    if (result != 0 && !m_lastProcessed)
        ProcessedPlanes(p, &planes);
    return result;
}

bool D3DDisplayer::ProcessedPlanes(FrameProcParams& p, CGLPresenter::Planes* planes) {
    const size_t area = static_cast<size_t>(m_width) * m_height;
    if (m_bufferA.size() != area * 3) {
        try {
            m_bufferA.assign(area * 3, 0);
            m_bufferB.assign(area * 3, 0);
        } catch (const std::bad_alloc&) {
            std::vector<uint8_t>().swap(m_bufferA);
            std::vector<uint8_t>().swap(m_bufferB);
            return false;
        }
    }
    p.bufferA = m_bufferA.data();
    p.bufferB = m_bufferB.data();
    ProcessFrame(p);
    m_lastProcessed = p.processed;
    const int half = m_width / 2;
    *planes = {p.processed, m_width, p.processed + area * 5 / 4, half, p.processed + area, half};
    return true;
}

const uint8_t* D3DDisplayer::LastProcessed(UnitRect* shownCrop) const {
    if (shownCrop)
        *shownCrop = m_lastCrop;
    return m_lastProcessed;
}

D3DDisplayer::ViewState D3DDisplayer::GetViewState() const {
    CAutoLock lock(&m_viewLock);
    return m_view;
}

void D3DDisplayer::SetZoom(int x, int y, int level) {
    const int flags = GetMirrorMode();
    CAutoLock lock(&m_viewLock);
    ViewState& s = m_view;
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
        span = 100000 / level;
    } else if (level >= 2) {
        if (level == 8 && s.zoomLevel == 8)
            return;
        span = 1000 / level;
    } else {
        return;  // levels of 0 and below change nothing
    }
    MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
    s.originX = Clamp(x - span / 2, 0, 1000 - span);
    s.originY = Clamp(y - span / 2, 0, 1000 - span);
    s.zoomLevel = level;
}

int D3DDisplayer::SetMosaic(int left, int top, int right, int bottom) {
    const int flags = GetMirrorMode();
    CAutoLock lock(&m_viewLock);
    ViewState& s = m_view;
    MosaicRect r{left, top, right, bottom};
    MapViewRect(s.originX, s.originY, s.zoomLevel, flags, &r);
    s.pending = r;
    s.pendingValid = r.right > r.left && r.bottom > r.top;
    return s.pendingValid ? 0 : 1;
}

int D3DDisplayer::SetRClickPt(int x, int y) {
    const int flags = GetMirrorMode();
    CAutoLock lock(&m_viewLock);
    ViewState& s = m_view;
    s.selected = -1;
    MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
    s.rclickX = x;
    s.rclickY = y;
    for (size_t i = 0; i < s.mosaics.size(); ++i) {
        const MosaicRect& m = s.mosaics[i];
        if (m.left <= x && x < m.right && m.top <= y && y < m.bottom) {
            s.selected = static_cast<int>(i);
            break;
        }
    }
    return s.selected >= 0 ? 0 : 1;
}

int D3DDisplayer::UpdateMosaics(int add) {
    CAutoLock lock(&m_viewLock);
    ViewState& s = m_view;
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

void D3DDisplayer::SplitScreen(int value) {
    CAutoLock lock(&m_viewLock);
    m_view.splitScreen = value;
}

int D3DDisplayer::SetOffsetStart(int pressed, int x, int y) {
    const int flags = GetMirrorMode();
    CAutoLock lock(&m_viewLock);
    ViewState& s = m_view;
    const bool zoomed = IsZoomed(s.zoomLevel);
    s.dragActive = 0;
    if (pressed && zoomed) {
        MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
        s.dragActive = pressed;
        s.dragStartX = s.dragCurrentX = x;
        s.dragStartY = s.dragCurrentY = y;
    }
    if (!s.dragActive && zoomed) {
        const int span = ZoomSpan(s.zoomLevel);
        s.originX = Clamp(s.originX + s.dragStartX - s.dragCurrentX, 0, 1000 - span);
        s.originY = Clamp(s.originY + s.dragStartY - s.dragCurrentY, 0, 1000 - span);
        // Committed: a further release without a new press moves nothing.
        s.dragStartX = s.dragCurrentX;
        s.dragStartY = s.dragCurrentY;
    }
    return s.dragActive != pressed ? 1 : 0;
}

int D3DDisplayer::SetOffsetEnd(int x, int y) {
    const int flags = GetMirrorMode();
    CAutoLock lock(&m_viewLock);
    ViewState& s = m_view;
    if (!s.dragActive)
        return 0;
    MapViewPoint(s.originX, s.originY, s.zoomLevel, flags, &x, &y);
    s.dragCurrentX = x;
    s.dragCurrentY = y;
    return 0;
}

int D3DDisplayer::PresentSurface(void*) {
    return AVSHOW_ERR_NOT_SUPPORTED;
}
