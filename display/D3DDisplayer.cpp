#include "D3DDisplayer.h"

#include <algorithm>
#include <new>

#include "AutoLock.h"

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
    m_view.Free();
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
    p.window = m_window;
    p.flags = GetMirrorMode();
    p.SetPicture(m_width, m_height, y, strideY, u, strideU, v, strideV);
    m_view.Begin(p);
    // Rotation, mirror and mosaics rework the picture in memory; without them the decoder's
    // planes are uploaded as they stand (a zoom only chooses the part drawn).
    const bool reworked = RotationOf(p.flags) || MirrorOf(p.flags) || p.pendingValid ||
                          !p.mosaics.empty() || strideY < m_width || strideU < m_width / 2 ||
                          strideV < m_width / 2;
    CGLPresenter::Planes planes{y, strideY, u, strideU, v, strideV};
    if (reworked && !ProcessedPlanes(p, &planes))
        return AVSHOW_ERR_DRAW_FAILED;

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
    if (result != 0 && !m_view.LastProcessed(nullptr))
        ProcessedPlanes(p, &planes);
    return result;
}

bool D3DDisplayer::ProcessedPlanes(FrameProcParams& p, CGLPresenter::Planes* planes) {
    if (!m_view.Process(p))
        return false;
    const size_t area = static_cast<size_t>(m_width) * m_height;
    const int half = m_width / 2;
    *planes = {p.processed, m_width, p.processed + area * 5 / 4, half, p.processed + area, half};
    return true;
}

const uint8_t* D3DDisplayer::LastProcessed(UnitRect* shownCrop) const {
    return m_view.LastProcessed(shownCrop);
}

int D3DDisplayer::PresentSurface(void*) {
    return AVSHOW_ERR_NOT_SUPPORTED;
}
