#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// A decoded picture seen as 8-bit planar 4:2:0. Planar 4:2:0 pictures are used in place;
// NV12 (what hardware decoding hands back) is split into two chroma planes; any other
// layout is converted with libswscale. Buffers are kept for the next picture.
class CYuvPlanes {
public:
    CYuvPlanes() = default;
    ~CYuvPlanes();
    CYuvPlanes(const CYuvPlanes&) = delete;
    CYuvPlanes& operator=(const CYuvPlanes&) = delete;

    // False when the picture has no size or cannot be converted; the planes are then unset.
    bool Take(const AVFrame* frame);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const uint8_t* Y() const { return m_y; }
    const uint8_t* U() const { return m_u; }
    const uint8_t* V() const { return m_v; }
    int YPitch() const { return m_yPitch; }
    int UVPitch() const { return m_uvPitch; }

private:
    void Clear();
    uint8_t* Packed(int width, int height);
    bool SplitNV12(const AVFrame* frame);
    bool Convert(const AVFrame* frame);

    int m_width = 0;
    int m_height = 0;
    const uint8_t* m_y = nullptr;
    const uint8_t* m_u = nullptr;
    const uint8_t* m_v = nullptr;
    int m_yPitch = 0;
    int m_uvPitch = 0;
    std::vector<uint8_t> m_buffer;
    SwsContext* m_sws = nullptr;
};
