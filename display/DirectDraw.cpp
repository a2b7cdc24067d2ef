/*
 * The software draw path. DrawPlanes holds m_drawLock for a whole picture and copies the settings
 * it needs under m_stateLock, so setters change only the next picture. It then packs the planes
 * for the decode callback, lets m_view rework the picture, converts it whole only when a display
 * callback exists, draws the texts, and blits with rotation and mirror into the X image target
 * before putting it. Init must succeed before drawing, and Free stops drawing until the next Init.
 * Init and Free take m_drawLock before m_stateLock.
 */
#include "DirectDraw.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "AutoLock.h"
#include "PictureBlit.h"
#include "XImageTarget.h"
#include "YUV2RGB.h"

namespace {

// Shared by every instance and read again at each resize, so a change applies from the next
// picture on.
std::atomic<bool> g_noShm{false};

// Text size for a picture: 20 pixels high per 320 columns, 8 wide per 240 rows.
void FontSizeFor(int width, int height, int* fontHeight, int* fontWidth) {
    *fontHeight = width / 320 * 20;
    *fontWidth = height / 240 * 8;
}

}  // namespace

// The output target is also rebuilt lazily in DrawPlanes if it is ever missing.
CDirectDraw::CDirectDraw() : m_out(std::make_unique<CXImageTarget>()) {}

CDirectDraw::~CDirectDraw() {
    // Waits for a draw in progress, so the target is not destroyed under it.
    CAutoLock draw(&m_drawLock);
    m_out.reset();
}

void CDirectDraw::DisableSharedMemory(bool disable) {
    g_noShm.store(disable);
}

void CDirectDraw::SetHwnd(uint32_t window) {
    CAutoLock lock(&m_stateLock);
    m_window = window;
}

// With a rectangle the target stays fixed and the window's size is not read; without one it is
// read at the next draw. Any nonzero enable is stored as 1.
void CDirectDraw::SetHwndEx(uint32_t window, const AVShowRect* rect, int enable) {
    CAutoLock lock(&m_stateLock);
    m_window = window;
    if (rect) {
        m_target = *rect;
        m_targetGiven = true;
        m_targetDirty = false;
    } else {
        m_targetGiven = false;
        m_targetDirty = true;
    }
    m_enabled = enable ? 1 : 0;
}

void CDirectDraw::SetIndex(int index) {
    CAutoLock lock(&m_stateLock);
    m_index = index;
}

void CDirectDraw::SetDisplayCallback(void* user, DWDisplayCB callback) {
    CAutoLock lock(&m_callbackLock);
    m_displayUser = user;
    m_displayCB = callback;
}

void CDirectDraw::SetDecCallback(void* user, DWDecCB callback) {
    CAutoLock lock(&m_callbackLock);
    m_decUser = user;
    m_decCB = callback;
}

void CDirectDraw::SetMirrorMode(int flags) {
    CAutoLock lock(&m_stateLock);
    m_flags = flags;
}

// The GDI mode applies no quarter turn. It drops every turn bit and keeps the half turn only when
// RotationOf reports exactly that, so the view maps points as the window shows them.
int CDirectDraw::ShownFlags() const {
    CAutoLock lock(const_cast<CMutexLock*>(&m_stateLock));
    if (m_mode != kModeGdi)
        return m_flags;
    const int turns = kFlagRotate90 | kFlagRotate180 | kFlagRotate270;
    return (m_flags & ~turns) | (RotationOf(m_flags) == kFlagRotate180 ? kFlagRotate180 : 0);
}

void CDirectDraw::SetOSDText(int slot, const char* text, int x, int y, int fromBottom,
                             uint32_t colour) {
    if (slot < 0 || slot >= AVSHOW_OSD_SLOTS)
        return;
    CAutoLock lock(&m_stateLock);
    m_slots[slot].Set(text, x, y, fromBottom, colour);
}

void CDirectDraw::SetPlayRect(const AVShowRect* rect) {
    CAutoLock lock(&m_stateLock);
    // Cleared first, so a null or rejected rectangle leaves none in force.
    m_playRectValid = false;
    if (!rect)
        return;
    // The sides may come in either order and may lie on the picture's far edges.
    AVShowRect r{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                 std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    // Checked against the current size, so a rectangle only fits after Init for that size. For
    // example {100,50,20,10} becomes {20,10,100,50}, and a zero-width rectangle is dropped.
    if (r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height || r.right == r.left ||
        r.bottom == r.top)
        return;
    m_playRect = r;
    m_playRectValid = true;
}

bool CDirectDraw::GetPlayRect(AVShowRect* rect) const {
    CAutoLock lock(const_cast<CMutexLock*>(&m_stateLock));
    if (m_playRectValid)
        *rect = m_playRect;
    return m_playRectValid;
}

void CDirectDraw::AdjustWindow() {
    CAutoLock lock(&m_stateLock);
    m_targetGiven = false;
    m_targetDirty = true;
}

// A size out of range still returns 0, but it leaves the displayer uninitialised, so each draw
// returns kNotReady.
int CDirectDraw::Init(int width, int height, int useGdi) {
    CAutoLock draw(&m_drawLock);
    CAutoLock lock(&m_stateLock);
    m_useGdi = useGdi;
    m_mode = useGdi ? kModeGdi : kModeSurface;
    // The chroma planes cover pairs of pixels: an odd last row or column is left out.
    width &= ~1;
    height &= ~1;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        m_initialised = false;
        return 0;
    }
    // A play rectangle for the old size may no longer fit.
    if (width != m_width || height != m_height)
        m_playRectValid = false;
    if (width != m_width || height != m_height)
        std::vector<uint8_t>().swap(m_picture);
    m_width = width;
    m_height = height;
    m_targetGiven = false;
    m_targetDirty = true;
    m_initialised = true;
    // Lifts the block set by Free.
    m_freed = false;
    return 0;
}

void CDirectDraw::Free() {
    CAutoLock draw(&m_drawLock);
    // A fresh target drops the window's image resources. m_freed makes draws return kNoSurface
    // until Init.
    m_out = std::make_unique<CXImageTarget>();
    m_view.Free();
    std::vector<uint8_t>().swap(m_zoomed);
    CAutoLock lock(&m_stateLock);
    m_freed = true;
}

bool CDirectDraw::UsedSharedMemory() const {
    return m_out && m_out->UsesShm();
}

void CDirectDraw::WaitUntilShown() {
    // Taking the draw lock lets a draw in progress finish its put before the wait.
    CAutoLock draw(&m_drawLock);
    if (m_out)
        m_out->WaitUntilShown();
}

int CDirectDraw::Draw(const uint8_t* y, int strideY, const uint8_t* u, const uint8_t* v,
                      int strideUV, int64_t time) {
    return DrawPlanes(y, strideY, u, strideUV, v, strideUV, time);
}

// Checks run in this order: no window, uninitialised or disabled gives kNotReady, and freed gives
// kNoSurface. Null planes also give kNotReady.
int CDirectDraw::DrawPlanes(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                            const uint8_t* v, int strideV, int64_t time) {
    CAutoLock draw(&m_drawLock);
    uint32_t window;
    int flags, mode, width, height;
    bool targetDirty, targetGiven, playValid;
    AVShowRect target, play;
    {
        CAutoLock lock(&m_stateLock);
        if (!m_window || !m_initialised || !m_enabled)
            return kNotReady;
        if (m_freed)
            return kNoSurface;
        window = m_window;
        flags = m_flags;
        mode = m_mode;
        width = m_width;
        height = m_height;
        targetDirty = m_targetDirty;
        targetGiven = m_targetGiven;
        target = m_target;
        playValid = m_playRectValid;
        play = m_playRect;
    }
    if (!y || !u || !v)
        return kNotReady;
    if (!m_out)
        m_out = std::make_unique<CXImageTarget>();
    if (!m_out->SetWindow(window))
        return kNoSurface;

    // The display callback works on the whole picture; without it only the samples shown are
    // converted, straight into the window's image, and the texts are put on the parts of the
    // picture they cover.
    const bool wholePicture = HasDisplayCallback();

    if (mode == kModeSurface) {
        DWDecCB decCB;
        void* decUser;
        {
            CAutoLock lock(&m_callbackLock);
            decCB = m_decCB;
            decUser = m_decUser;
        }
        // Both the callback and its user pointer must be set. The packed copy is width * height *
        // 3 / 2 bytes and is reused across pictures.
        if (decCB && decUser) {
            m_packed.resize(static_cast<size_t>(width) * height * 3 / 2);
            YUV2RGB::PackPlanes(y, strideY, u, strideU, v, strideV, m_packed.data(), width, height);
            decCB(m_packed.data(), static_cast<int32_t>(m_packed.size()), width, height,
                  time / 1000, 3, decUser);
        }
    }

    // The operator's zoom and mosaics rework the picture in memory, not yet turned; the zoomed
    // part is stretched over the whole picture, so that the texts, the display callback and
    // the turn and mirror of the put apply to it as to a picture shown whole.
    FrameProcParams view;
    view.window = window;
    view.SetPicture(width, height, y, strideY, u, strideU, v, strideV);
    m_view.Begin(view);
    // Process fails only when its buffers cannot be allocated.
    if (CDisplayView::Reworks(view)) {
        if (!m_view.Process(view))
            return kNoSurface;
        // The reworked picture is YV12 at pitch width. For 640x480 the area is 307200, V starts at
        // 307200 and U at 384000, and the chroma stride is 320.
        const size_t area = static_cast<size_t>(width) * height;
        const uint8_t* shown = view.processed;
        if (view.zoomed) {
            m_zoomed.resize(area * 3 / 2);
            StretchCropToFrame(view.processed, width, height, view.crop, m_zoomed.data());
            shown = m_zoomed.data();
            playValid = false;  // the zoom chooses the part shown
        }
        y = shown;
        v = shown + area;
        u = shown + area * 5 / 4;
        strideY = width;
        strideU = strideV = width / 2;
    }
    // Without a display callback, no whole-picture conversion is made here.
    if (wholePicture)
        YUV2RGB::ToBgrx(y, strideY, u, strideU, v, strideV, WholePicture(), width * 4, width,
                        height);

    // The surface modes follow the window's size on every picture; the GDI mode keeps the
    // rectangle it was given until it is told the window changed.
    if (!targetGiven && (mode == kModeSurface || targetDirty)) {
        int ww = 0, wh = 0;
        if (!m_out->GetWindowSize(&ww, &wh))
            return kNoSurface;
        target = {0, 0, ww, wh};
        CAutoLock lock(&m_stateLock);
        if (!m_targetGiven) {
            m_target = target;
            m_targetDirty = false;
        }
    }
    const int targetW = target.right - target.left, targetH = target.bottom - target.top;

    // The surface mode hands the callback the picture without texts and writes them after. The GDI
    // mode writes them first, so the callback sees them.
    if (wholePicture && mode == kModeSurface) {
        CallDisplayCallback(m_picture.data(), time, targetW, targetH);
        DrawTexts();
    } else if (wholePicture) {
        DrawTexts();
        CallDisplayCallback(m_picture.data(), time, targetW, targetH);
    }

    // Final blit.
    PixelRect source = playValid ? PixelRect{play.left, play.top, play.right, play.bottom}
                                 : PixelRect{0, 0, width, height};
    int rotation = RotationOf(flags);
    const int mirror = MirrorOf(flags);
    PixelRect dest;
    int putX = target.left, putY = target.top;
    if (mode == kModeGdi) {
        // Only the half turn applies here, and not when a quarter turn is asked for too.
        rotation = rotation == kFlagRotate180 ? kFlagRotate180 : 0;
        // The GDI image is two pixels smaller than the window each way: a 642x482 window gives a
        // 640x480 image put at 0,0.
        const int availW = targetW - 2, availH = targetH - 2;
        putX = putY = 0;
        dest = {0, 0, availW, availH};
        // Letterboxing applies only with the aspect flag and no play rectangle. Quarter turns are
        // removed, as this mode never applies them.
        if (!playValid && (flags & kFlagKeepAspect)) {
            FrameProcParams aspect;
            aspect.width = width;
            aspect.height = height;
            aspect.flags = flags & ~(kFlagRotate90 | kFlagRotate270);
            PixelRect src, letterbox;
            ComputeAspectRects(aspect, availW, availH, &src, &letterbox);
            if (!letterbox.IsEmpty())
                dest = letterbox;
        }
    } else {
        dest = {0, 0, targetW, targetH};
    }
    const int imageW = mode == kModeGdi ? targetW - 2 : targetW;
    const int imageH = mode == kModeGdi ? targetH - 2 : targetH;
    // A return of 0 without a put, so a hidden or collapsed window is not an error.
    if (imageW <= 0 || imageH <= 0)
        return 0;  // nothing of the window is visible
    if (!m_out->Resize(imageW, imageH, !g_noShm.load()))
        return kNoSurface;
    // When the destination leaves borders (letterbox bars), the whole image is zeroed first, so
    // nothing from an earlier picture shows in them.
    if (dest.left > 0 || dest.top > 0 || dest.right < imageW || dest.bottom < imageH) {
        for (int row = 0; row < imageH; ++row)
            std::memset(m_out->Pixels() + static_cast<ptrdiff_t>(row) * m_out->Stride(), 0,
                        static_cast<size_t>(imageW) * 4);
    }
    if (wholePicture) {
        BlitPicture(m_picture.data(), width * 4, source, rotation, mirror, m_out->Pixels(),
                    m_out->Stride(), dest);
    } else {
        // Without a callback the YUV samples are converted straight into the image. Only the text
        // areas come from the whole picture and are blitted again over it, each clipped to its
        // area.
        BlitYuvPicture(y, strideY, u, strideU, v, strideV, width, source, rotation, mirror,
                       m_out->Pixels(), m_out->Stride(), dest);
        // The texts' areas of the picture, converted, written on and shown over the rest.
        PixelRect areas[AVSHOW_OSD_SLOTS];
        const int count = DrawTexts(y, strideY, u, strideU, v, strideV, source, areas);
        for (int i = 0; i < count; ++i)
            BlitPicture(m_picture.data(), width * 4, source, rotation, mirror, m_out->Pixels(),
                        m_out->Stride(), dest, &areas[i]);
    }
    return m_out->Put(putX, putY) ? 0 : kPutFailed;
}

uint8_t* CDirectDraw::WholePicture() {
    // Resized on each call. The contents survive while the size stays the same, which the
    // texts-only DrawTexts relies on.
    m_picture.resize(static_cast<size_t>(m_width) * m_height * 4);
    return m_picture.data();
}

bool CDirectDraw::HasDisplayCallback() {
    CAutoLock lock(&m_callbackLock);
    return m_displayCB != nullptr;
}

void CDirectDraw::DrawTexts() {
    DrawTexts(nullptr, 0, nullptr, 0, nullptr, 0, PixelRect{}, nullptr);
}

// The slots are copied under the state lock, so rendering and conversion run without it. With no
// text at all, nothing is touched and 0 is returned.
int CDirectDraw::DrawTexts(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                           const uint8_t* v, int strideV, const PixelRect& source,
                           PixelRect* areas) {
    OSDTextSlot slots[AVSHOW_OSD_SLOTS];
    {
        CAutoLock lock(&m_stateLock);
        std::copy(std::begin(m_slots), std::end(m_slots), slots);
    }
    bool any = false;
    for (const OSDTextSlot& s : slots)
        any = any || s.text[0] != 0;
    if (!any)
        return 0;
    uint8_t* pixels = WholePicture();
    int fontHeight, fontWidth;
    // Integer steps, so 640x480 gives 40 high and 16 wide, and a width below 320 gives a height of
    // 0.
    FontSizeFor(m_width, m_height, &fontHeight, &fontWidth);
    if (!m_font.SetFont("Tahoma", fontHeight, fontWidth))
        return 0;
    // A new font size makes every cached text stale. Clearing the strings forces each to render
    // again.
    if (fontHeight != m_renderedFontHeight || fontWidth != m_renderedFontWidth) {
        for (std::string& text : m_renderedText)
            text.clear();
        m_renderedFontHeight = fontHeight;
        m_renderedFontWidth = fontWidth;
    }
    int count = 0;
    for (int i = 0; i < AVSHOW_OSD_SLOTS; ++i) {
        const OSDTextSlot& s = slots[i];
        if (!s.text[0])
            continue;
        COsdFont::Bitmap& bitmap = m_textBitmaps[i];
        // Rendering happens only when a slot's text changes. A failed render leaves an empty
        // bitmap, which later steps skip.
        if (m_renderedText[i] != s.text) {
            if (!m_font.Render(s.text, &bitmap))
                bitmap = COsdFont::Bitmap{};
            m_renderedText[i] = s.text;
        }
        if (!areas)
            continue;
        // The part of the picture under the text, with even corners so that each chroma
        // sample converts with the same pixels as in the whole picture.
        const int top = s.Top(m_height);
        // For example, a text at x 13 and 50 wide within a 640-wide source gives left 12 and right
        // 63, rounded up to 64.
        PixelRect area{std::max(s.x, source.left) & ~1, std::max(top, source.top) & ~1,
                       std::min(s.x + bitmap.width, source.right),
                       std::min(top + bitmap.height, source.bottom)};
        area.right = std::min(area.right + (area.right & 1), m_width);
        area.bottom = std::min(area.bottom + (area.bottom & 1), m_height);
        if (bitmap.width <= 0 || area.IsEmpty())
            continue;
        const ptrdiff_t row = area.top, chromaRow = area.top / 2;
        YUV2RGB::ToBgrx(
            y + row * strideY + area.left, strideY, u + chromaRow * strideU + area.left / 2,
            strideU, v + chromaRow * strideV + area.left / 2, strideV,
            pixels + row * m_width * 4 + area.left * 4, m_width * 4, area.Width(), area.Height());
        areas[count++] = area;
    }
    // Every area is converted before any text goes on, so that overlapping texts blend as
    // they do on the whole picture.
    for (int i = 0; i < AVSHOW_OSD_SLOTS; ++i) {
        const OSDTextSlot& s = slots[i];
        if (s.text[0] && m_textBitmaps[i].width > 0)
            COsdFont::Blend(m_textBitmaps[i], pixels, m_width * 4, m_width, m_height, s.x,
                            s.Top(m_height), s.colour);
    }
    return count;
}

void CDirectDraw::CallDisplayCallback(uint8_t* pixels, int64_t time, int targetW, int targetH) {
    // The callback runs with m_callbackLock held, so setting a callback waits until it returns.
    // The state lock is taken inside it, never the other way round.
    CAutoLock lock(&m_callbackLock);
    if (!m_displayCB)
        return;
    int index, flags;
    {
        CAutoLock state(&m_stateLock);
        index = m_index;
        flags = m_flags;
    }
    AVShowSurface surface{pixels, m_width, m_height, m_width * 4, 0};
    // The 64-bit time goes out as its low and high 32 bits.
    m_displayCB(index, &surface, m_width, m_height, static_cast<uint32_t>(time),
                static_cast<uint32_t>(static_cast<uint64_t>(time) >> 32), targetW, targetH, flags,
                m_displayUser);
}
