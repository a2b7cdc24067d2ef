#pragma once

#include <cstdint>

#include "AVShow.h"
#include "IDisplayerF.h"
#include "MutexLock.h"
#include "OSDTextSlot.h"
#include "YUV2RGB.h"

// State every hardware displayer shares: window, picture size, on-screen texts, font and
// mirror flags, and the BMP snapshots.
class BaseDisplayer : public IDisplayerF {
public:
    BaseDisplayer();
    ~BaseDisplayer() override = default;

    bool IsInit() const override { return m_initialised; }
    int DrawYV12Buffer(const uint8_t* buffer) override;
    int SnapshotPlanes(const char* path, const uint8_t* y, int strideY, const uint8_t* u,
                       int strideU, const uint8_t* v, int strideV) override;
    int SnapshotBuffer(const char* path, const uint8_t* buffer) override;
    void SetParams(int a, int b, int c) override;
    void SetFont(int height, int width, const char* face) override;
    void SetOSDText(int slot, const char* text, int x, int y, int fromBottom,
                    uint32_t colour) override;
    void SetMirrorMode(int flags) override;

    uint32_t GetWindow() const { return m_window; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetMirrorMode() const;
    // A copy of the text slots, taken under their lock.
    void CopyOSDText(OSDTextSlot* slots) const;

protected:
    uint32_t m_window = 0;
    bool m_initialised = false;
    int m_width = 0;
    int m_height = 0;
    YUV2RGB m_converter;
    int m_params[3] = {0, 0, 0};
    mutable CMutexLock m_osdLock;  // texts, font and flags
    OSDTextSlot m_slots[AVSHOW_OSD_SLOTS];
    char m_fontFace[32] = "Tahoma";
    int m_fontHeight = 20;
    int m_fontWidth = 8;
    int m_flags = 0;
};
