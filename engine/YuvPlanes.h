#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

// A decoded picture seen as 8-bit planar 4:2:0 in the colours everything after the decoder
// assumes: limited range (16 to 235) with the BT.601 matrix. Such pictures are used in place;
// NV12 (what hardware decoding hands back) is split into two chroma planes; any other layout
// is converted with libswscale. Full-range pictures and pictures flagged with another matrix
// (BT.709, BT.2020) are converted to those colours, so both displayers, the captures and the
// re-encode show them as they were meant. Buffers are kept for the next picture.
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
    // True when the planes hold the picture's own samples unchanged (8-bit 4:2:0 in the
    // colours above); false when it was converted to them and lost detail on the way.
    bool Unchanged() const { return m_unchanged; }

private:
    void Clear();
    uint8_t* Packed(int width, int height);
    bool SplitNV12(const AVFrame* frame);
    bool Convert(const AVFrame* frame, bool fullRange);
    // Takes the planes to limited range and the BT.601 matrix, into the own buffer.
    void Normalise(bool fullRange, int matrix);

    int m_width = 0;
    int m_height = 0;
    const uint8_t* m_y = nullptr;
    const uint8_t* m_u = nullptr;
    const uint8_t* m_v = nullptr;
    int m_yPitch = 0;
    int m_uvPitch = 0;
    bool m_unchanged = false;
    std::vector<uint8_t> m_buffer;
    SwsContext* m_sws = nullptr;
};

// The colour matrices a picture can be flagged with, as far as they change the picture.
enum class YuvMatrix { kBt601, kBt709, kBt2020 };

// Converts 8-bit 4:2:0 planes of the given range and matrix into limited-range BT.601 planes
// (which may be the same planes). Luma takes the chroma sample that covers it.
void NormaliseYuv420(const uint8_t* srcY, int srcYPitch, const uint8_t* srcU, const uint8_t* srcV,
                     int srcUVPitch, int width, int height, bool fullRange, YuvMatrix matrix,
                     uint8_t* y, int yPitch, uint8_t* u, uint8_t* v, int uvPitch);
