/*
 * Shared work of the hardware displayers: a contiguous YV12 buffer is split into planes for the
 * subclass's DrawYUV, and snapshots are packed, converted to 24-bit colour and written as BMP.
 * Texts, font and mirror flags sit under m_osdLock, so a drawing thread can copy them while
 * another thread sets them.
 */
#include "BaseDisplayer.h"

#include <cstring>
#include <vector>

#include "AutoLock.h"

BaseDisplayer::BaseDisplayer() = default;

int BaseDisplayer::DrawYV12Buffer(const uint8_t* buffer) {
    if (!buffer)
        return AVSHOW_ERR_BAD_ARG;
    // For 640x480 the area is 307200, so the second plane starts at 307200 and the third at
    // 384000; both chroma strides are half the width.
    const size_t area = static_cast<size_t>(m_width) * m_height;
    // Y, then V and U at half size.
    return DrawYUV(buffer, m_width, buffer + area * 5 / 4, m_width / 2, buffer + area, m_width / 2);
}

int BaseDisplayer::SnapshotPlanes(const char* path, const uint8_t* y, int strideY, const uint8_t* u,
                                  int strideU, const uint8_t* v, int strideV) {
    // An empty path is reported as a bad argument before the planes or the picture size are
    // checked.
    if (!path || !*path)
        return AVSHOW_ERR_BAD_ARG;
    if (!y || !u || !v || m_width <= 0 || m_height <= 0)
        return AVSHOW_ERR_DRAW_FAILED;
    // The buffer holds one full luma plane and two quarter-size chroma planes, the contiguous
    // layout SnapshotBuffer reads.
    std::vector<uint8_t> packed(static_cast<size_t>(m_width) * m_height * 3 / 2);
    YUV2RGB::PackPlanes(y, strideY, u, strideU, v, strideV, packed.data(), m_width, m_height);
    return SnapshotBuffer(path, packed.data());
}

int BaseDisplayer::SnapshotBuffer(const char* path, const uint8_t* buffer) {
    if (!path || !*path)
        return AVSHOW_ERR_BAD_ARG;
    if (!buffer || m_width <= 0 || m_height <= 0)
        return AVSHOW_ERR_DRAW_FAILED;
    const size_t area = static_cast<size_t>(m_width) * m_height;
    std::vector<uint8_t> bgr(area * 3);
    m_converter.ToRgb24(buffer, buffer + area, buffer + area * 5 / 4, bgr.data(), m_width,
                        m_height);
    return YUV2RGB::WriteBmp(path, bgr.data(), m_width, m_height) ? 0 : AVSHOW_ERR_DRAW_FAILED;
}

void BaseDisplayer::SetParams(int a, int b, int c) {
    m_params[0] = a;
    m_params[1] = b;
    m_params[2] = c;
}

void BaseDisplayer::SetFont(int height, int width, const char* face) {
    CAutoLock lock(&m_osdLock);
    m_fontHeight = height;
    m_fontWidth = width;
    if (face) {
        // Clearing first and copying at most 31 bytes keeps the face terminated; a null face keeps
        // the previous one.
        std::memset(m_fontFace, 0, sizeof m_fontFace);
        std::strncpy(m_fontFace, face, sizeof m_fontFace - 1);
    }
}

void BaseDisplayer::SetOSDText(int slot, const char* text, int x, int y, int fromBottom,
                               uint32_t colour) {
    // An out-of-range slot is ignored without taking the lock.
    if (slot < 0 || slot >= AVSHOW_OSD_SLOTS)
        return;
    CAutoLock lock(&m_osdLock);
    m_slots[slot].Set(text, x, y, fromBottom, colour);
}

void BaseDisplayer::SetMirrorMode(int flags) {
    CAutoLock lock(&m_osdLock);
    m_flags = flags;
}

int BaseDisplayer::GetMirrorMode() const {
    CAutoLock lock(&m_osdLock);
    return m_flags;
}

void BaseDisplayer::CopyOSDText(OSDTextSlot* slots) const {
    CAutoLock lock(&m_osdLock);
    for (int i = 0; i < AVSHOW_OSD_SLOTS; ++i)
        slots[i] = m_slots[i];
}
