#pragma once

#include <cstdint>

// The MPEG-4 (Xvid) encoder of re-encoding conversions: fixed quantiser, 25 frames per
// second, no B-frames, a key frame at least every 250 frames.
class CXvidEncore {
public:
    // Pictures come as one planar 4:2:0 buffer: Y, then U, then V.
    static constexpr int kQuantiser = 3;
    static constexpr int kMaxKeyInterval = 250;

    CXvidEncore() = default;
    virtual ~CXvidEncore();
    CXvidEncore(const CXvidEncore&) = delete;
    CXvidEncore& operator=(const CXvidEncore&) = delete;

    // 1 when an encoder for width x height was made; 0 when one exists or it failed.
    int Create(int width, int height);
    // Encodes `picture` (stride = its width), or with null drains the encoder. 1 when an
    // encoder exists; *length receives the bytes written to `output` (negative on an encoder
    // error) and *keyFrame whether they are a key frame. `room` bounds what is written.
    int Encode(const uint8_t* picture, int stride, uint8_t* output, int room, int* keyFrame,
               int* length);
    void Destroy();
    bool IsCreated() const { return m_handle != nullptr; }

private:
    void* m_handle = nullptr;
};
