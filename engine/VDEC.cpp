/*
 * Presents decoded pictures for every video decoder and keeps the last one for repaints and
 * captures. PresentPlanes takes each picture under m_lock: when the size is new it resets the draw
 * window and packed copy, then draws the picture. It then either remembers the decoder's planes
 * (PresentHeld without a callback) or packs them into m_picture at pitch equal to width, and tells
 * the owner outside the lock when a size was taken. EnsureCopyLocked turns held planes into the
 * packed copy on demand for Redraw, CopyToBgr and the two captures, which convert to BGR before
 * writing a file. The delayed-decoding hooks here are empty defaults that hold no frames and give
 * no pictures.
 */
#include "VDEC.h"

#include <algorithm>
#include <cstring>

#include "AutoLock.h"
#include "BmpFile.h"
#include "ChannelOwner.h"
#include "DebugTrace.h"
#include "DecodedPicture.h"
#include "Draw.h"
#include "PictureFile.h"

// The hardware switch starts off; each decoder reads it when it is constructed.
std::atomic<int> CVDEC::s_dxva2Switch{0};

namespace {
// The quality the JPEG captures are written with (the usual library default).
constexpr int kJpegQuality = 75;
}  // namespace

CVDEC::CVDEC() = default;

CVDEC::~CVDEC() = default;

int CVDEC::Close() {
    return 1;
}

void CVDEC::Flush() {}

// Base decoders take no frames through the delayed path; a decoder that queues pictures overrides
// this and the hooks around it.
int CVDEC::Send(int, const uint8_t*, int, uint64_t) {
    return 0;
}

int CVDEC::Drain() {
    return 0;
}

int CVDEC::PendingPictures() const {
    return 0;
}

bool CVDEC::NextPictureTime(uint64_t*, int) const {
    return false;
}

bool CVDEC::HoldsFrames() const {
    return false;
}

int CVDEC::PresentNextPicture() {
    return 0;
}

void CVDEC::DropNextPicture() {}

void CVDEC::SetCallBack(VDecCallBack callBack, void* user) {
    CAutoLock lock(&m_lock);
    m_callBack = callBack;
    m_callBackUser = user;
}

// Bytes of the packed copy: a full Y plane and two chroma planes of rounded-up half size; for 5 x
// 3 that is 15 + 2 * (3 * 2) = 27.
size_t CVDEC::CopySize() const {
    const size_t ySize = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    const size_t cSize = static_cast<size_t>(ChromaWidth()) * static_cast<size_t>(ChromaHeight());
    return ySize + 2 * cSize;
}

// Lays Y, U and V back to back in one zeroed buffer; the plane pointers move with every
// reallocation, so they are set again each time.
void CVDEC::AllocateCopy() {
    const size_t ySize = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    const size_t cSize = static_cast<size_t>(ChromaWidth()) * static_cast<size_t>(ChromaHeight());
    m_picture.assign(ySize + 2 * cSize, 0);
    m_y = m_picture.data();
    m_u = m_y + ySize;
    m_v = m_u + cSize;
}

// Drops each source row's pitch padding: rows land at pitch m_width for Y and ChromaWidth() for U
// and V, using the size already taken in m_width and m_height.
void CVDEC::CopyPicture(const uint8_t* y, int yPitch, const uint8_t* u, const uint8_t* v,
                        int uvPitch) {
    const size_t cw = static_cast<size_t>(ChromaWidth());
    for (int row = 0; row < m_height; ++row)
        std::memcpy(m_y + static_cast<size_t>(row) * m_width,
                    y + static_cast<ptrdiff_t>(row) * yPitch, m_width);
    for (int row = 0; row < ChromaHeight(); ++row) {
        std::memcpy(m_u + row * cw, u + static_cast<ptrdiff_t>(row) * uvPitch, cw);
        std::memcpy(m_v + row * cw, v + static_cast<ptrdiff_t>(row) * uvPitch, cw);
    }
}

int CVDEC::Present(int keyFrame, int width, int height, const uint8_t* y, int yPitch,
                   const uint8_t* u, const uint8_t* v, int uvPitch, uint32_t timeLow,
                   uint32_t timeHigh, int reserved) {
    return PresentPlanes(keyFrame, width, height, y, yPitch, u, v, uvPitch, timeLow, timeHigh,
                         reserved, false, nullptr);
}

int CVDEC::PresentHeld(int keyFrame, int width, int height, const uint8_t* y, int yPitch,
                       const uint8_t* u, const uint8_t* v, int uvPitch, uint32_t timeLow,
                       uint32_t timeHigh, std::shared_ptr<const CDecodedPicture> decoded) {
    return PresentPlanes(keyFrame, width, height, y, yPitch, u, v, uvPitch, timeLow, timeHigh, 0,
                         true, std::move(decoded));
}

// Caller holds m_lock. Held planes are readable only until the decoder's next picture, so the copy
// has to be made before then.
bool CVDEC::EnsureCopyLocked() {
    if (m_copyValid)
        return true;
    if (!m_heldY || m_width <= 0 || m_height <= 0)
        return false;
    AllocateCopy();
    CopyPicture(m_heldY, m_heldYPitch, m_heldU, m_heldV, m_heldUVPitch);
    m_copyValid = true;
    return true;
}

// The held pointers are cleared afterwards, so nothing reads planes the decoder is about to free;
// with no picture held this only clears them.
void CVDEC::KeepHeldPictureAsCopy() {
    CAutoLock lock(&m_lock);
    EnsureCopyLocked();
    m_heldY = m_heldU = m_heldV = nullptr;
}

int CVDEC::PresentPlanes(int keyFrame, int width, int height, const uint8_t* y, int yPitch,
                         const uint8_t* u, const uint8_t* v, int uvPitch, uint32_t timeLow,
                         uint32_t timeHigh, int reserved, bool held,
                         std::shared_ptr<const CDecodedPicture> decoded) {
    (void)keyFrame;
    (void)reserved;
    // Planes are needed, and pitches must cover a row: for width 5 the Y pitch must be at least 5
    // and the chroma pitch at least 3.
    if (width <= 0 || height <= 0 || !y || !u || !v || yPitch < width || uvPitch < (width + 1) / 2)
        return 0;
    bool sizeTaken = false;
    {
        // The size, the copy and the draw window change together, so a capture or a repaint
        // never sees a copy of one size with the size of another.
        CAutoLock lock(&m_lock);
        // A channel without a window decodes without any drawing work.
        CDraw* draw = m_draw && m_draw->HasWindow() ? m_draw : nullptr;
        // A size change frees the draw window and makes the block below take the new size.
        if (m_pictureReady && (width != m_width || height != m_height)) {
            if (draw)
                draw->FreeDraw();
            m_pictureReady = 0;
        }
        if (!m_pictureReady) {
            m_width = width;
            m_height = height;
            if (draw)
                draw->InitDraw(width, height);
            m_pictureReady = 1;
            m_copyValid = false;
            sizeTaken = true;
        }
        if (draw) {
            // A failed draw frees the window and clears m_pictureReady, so the next picture takes
            // its size afresh and the owner is told again.
            if (draw->DrawYUV420(y, yPitch, u, v, uvPitch, 0, timeLow, timeHigh) != 0) {
                // The window is initialised again with the next picture.
                draw->FreeDraw();
                m_pictureReady = 0;
            }
        }
        // With a decode callback every picture is packed, since the callback is handed the packed
        // copy.
        if (held && !m_callBack) {
            // The planes stay valid until the next picture: the packed copy is made only when
            // a capture or a repaint asks for it.
            m_heldY = y;
            m_heldU = u;
            m_heldV = v;
            m_heldYPitch = yPitch;
            m_heldUVPitch = uvPitch;
            m_copyValid = false;
        } else {
            // The buffer is reused from picture to picture and reallocated only when the size
            // changed.
            if (m_picture.size() != CopySize())
                AllocateCopy();
            CopyPicture(y, yPitch, u, v, uvPitch);
            m_copyValid = true;
            m_heldY = m_heldU = m_heldV = nullptr;
        }
        // A decoder picture whose size differs from the planes is not kept, so captures never
        // convert it at the wrong size.
        if (decoded && (decoded->Width() != width || decoded->Height() != height))
            decoded.reset();
        m_decoded = std::move(decoded);
        // Runs under m_lock on the decoding thread; the callback gets the packed planes at pitches
        // m_width and ChromaWidth().
        if (m_callBack)
            m_callBack(m_y, m_width, m_u, m_v, ChromaWidth(), m_width, m_height, timeLow, timeHigh,
                       0, m_callBackUser);
    }
    // Outside the lock: the owner posts to its window and may take locks of its own.
    if (sizeTaken && m_owner)
        m_owner->PostInitDraw();
    return 1;
}

void CVDEC::Redraw() {
    CAutoLock lock(&m_lock);
    if (!m_pictureReady || !m_draw || !m_draw->HasWindow())
        return;
    // The packed copy is drawn when there is one; the held planes only while no copy was made.
    if (m_copyValid)
        m_draw->DrawYUV420(m_y, m_width, m_u, m_v, ChromaWidth(), m_redraw, 0, 0);
    else if (m_heldY)
        m_draw->DrawYUV420(m_heldY, m_heldYPitch, m_heldU, m_heldV, m_heldUVPitch, m_redraw, 0, 0);
}

void CVDEC::GetPictureSize(int* width, int* height) {
    CAutoLock lock(&m_lock);
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
}

bool CVDEC::HasPicture() {
    CAutoLock lock(&m_lock);
    return m_copyValid || m_heldY;
}

namespace {

// Copies a plane into a larger one, repeating its last column and its last row.
void WidenPlane(uint8_t* dst, int dstWidth, int dstHeight, const uint8_t* src, int srcWidth,
                int srcHeight) {
    // Rows past the source height repeat its last row, and each row's tail repeats its last byte;
    // dstWidth must not be below srcWidth.
    for (int row = 0; row < dstHeight; ++row) {
        const uint8_t* s = src + static_cast<size_t>(std::min(row, srcHeight - 1)) * srcWidth;
        uint8_t* d = dst + static_cast<size_t>(row) * dstWidth;
        std::memcpy(d, s, static_cast<size_t>(srcWidth));
        std::memset(d + srcWidth, s[srcWidth - 1], static_cast<size_t>(dstWidth - srcWidth));
    }
}

}  // namespace

// Caller holds m_lock.
std::vector<uint8_t> CVDEC::CopyToBgr() {
    std::vector<uint8_t> bgr;
    if (!EnsureCopyLocked())
        return bgr;
    // A picture whose planes lost detail (more bits or chroma, other colours) is converted
    // from the decoder's own picture.
    if (m_decoded && m_decoded->ToBgr(&bgr))
        return bgr;
    // The converter takes even sizes only: an odd picture is converted from a copy made even
    // by repeating its last column and row, and cut back afterwards.
    const int convWidth = (m_width + 1) & ~1;
    // Even-rounded sizes: 5 x 3 converts as 6 x 4, while its chroma planes stay 3 x 2, as
    // ChromaWidth and ChromaHeight already round up.
    const int convHeight = (m_height + 1) & ~1;
    const uint8_t* y = m_y;
    const uint8_t* u = m_u;
    const uint8_t* v = m_v;
    int yPitch = m_width;
    int uvPitch = ChromaWidth();
    std::vector<uint8_t> widened;
    if (convWidth != m_width || convHeight != m_height) {
        const int cw = convWidth / 2, ch = convHeight / 2;
        const size_t ySize = static_cast<size_t>(convWidth) * convHeight;
        const size_t cSize = static_cast<size_t>(cw) * ch;
        widened.resize(ySize + 2 * cSize);
        uint8_t* wy = widened.data();
        WidenPlane(wy, convWidth, convHeight, m_y, m_width, m_height);
        WidenPlane(wy + ySize, cw, ch, m_u, ChromaWidth(), ChromaHeight());
        WidenPlane(wy + ySize + cSize, cw, ch, m_v, ChromaWidth(), ChromaHeight());
        y = wy;
        u = wy + ySize;
        v = wy + ySize + cSize;
        yPitch = convWidth;
        uvPitch = cw;
    }
    bgr.assign(static_cast<size_t>(convWidth) * convHeight * 3, 0);
    // The converter writes rows of convWidth pixels at a stride of convWidth.
    if (_AVSHOW_yv12_to_rgb24_c(bgr.data(), convWidth, y, u, v, yPitch, uvPitch, convWidth,
                                convHeight) != AVSHOW_OK) {
        bgr.clear();
        return bgr;
    }
    const size_t rowBytes = static_cast<size_t>(m_width) * 3;
    // Packs rows from a stride of convWidth * 3 down to m_width * 3 in place; row 0 is already in
    // place and each destination lies before its source, so moving top down never overwrites
    // unread bytes. For 5 x 3, row 1 moves from byte 18 to byte 15.
    if (convWidth != m_width) {
        for (int row = 1; row < m_height; ++row)
            std::memmove(bgr.data() + row * rowBytes,
                         bgr.data() + static_cast<size_t>(row) * convWidth * 3, rowBytes);
    }
    // Drops the padding row and the tail: 5 x 3 keeps 45 of the 72 converted bytes.
    bgr.resize(rowBytes * static_cast<size_t>(m_height));
    return bgr;
}

int CVDEC::CaptureBMP(const char* path) {
    CAutoLock lock(&m_lock);
    if (!EnsureCopyLocked()) {
        DebugTrace("CVDEC::CaptureBMP[yuv 值为空!");
        return 0;
    }
    const std::vector<uint8_t> bgr = CopyToBgr();
    if (bgr.empty())
        return 0;
    // A null path is passed on as an empty one.
    const FileReplace result =
        WriteBmpFile(path ? path : "", bgr.data(), m_width, m_height, BmpRows::kTopDown);
    if (result == FileReplace::kOpenFailed)
        DebugTrace("CVDEC::CaptureBMP open file faild[%s]", path ? path : "");
    return result == FileReplace::kWritten ? 1 : 0;
}

int CVDEC::CaptureJPEG(const char* path) {
    CAutoLock lock(&m_lock);
    if (!EnsureCopyLocked())
        return 0;
    const std::vector<uint8_t> bgr = CopyToBgr();
    std::vector<uint8_t> jpeg;
    if (bgr.empty())
        return 0;
    if (!EncodeJpeg(bgr.data(), m_width, m_height, kJpegQuality, &jpeg))
        return 0;
    // Only a fully written file counts as a capture.
    return ReplaceRegularFile(path ? path : "", jpeg.data(), jpeg.size()) == FileReplace::kWritten
               ? 1
               : 0;
}
