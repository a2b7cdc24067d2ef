/*
 * Declares the pure virtual interface a displayer bound to a window implements: setup on a window
 * with a picture size, drawing a YV12 picture from three strided planes or from one buffer,
 * snapshots to a path, and font, text-slot and mirror settings.
 */
#pragma once

#include <cstdint>

// What every displayer of a hardware draw window offers.
class IDisplayerF {
public:
    // Virtual so an implementation can be destroyed through a pointer to this interface.
    virtual ~IDisplayerF() = default;
    virtual int Init(uint32_t window, int width, int height) = 0;
    virtual int Release() = 0;
    virtual bool IsInit() const = 0;
    virtual int DrawYUV(const uint8_t* y, int strideY, const uint8_t* u, int strideU,
                        const uint8_t* v, int strideV) = 0;
    virtual int DrawYV12Buffer(const uint8_t* buffer) = 0;
    virtual int SnapshotPlanes(const char* path, const uint8_t* y, int strideY, const uint8_t* u,
                               int strideU, const uint8_t* v, int strideV) = 0;
    virtual int SnapshotBuffer(const char* path, const uint8_t* buffer) = 0;
    virtual void SetParams(int a, int b, int c) = 0;
    virtual void SetFont(int height, int width, const char* face) = 0;
    virtual void SetOSDText(int slot, const char* text, int x, int y, int fromBottom,
                            uint32_t colour) = 0;
    virtual void SetMirrorMode(int flags) = 0;
};
