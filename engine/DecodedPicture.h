#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;

// A decoded picture as the decoder gave it: its own pixel format, bit depth, chroma layout,
// range and matrix. The displayers take 8-bit 4:2:0 planes in the BT.601 studio colours; a
// picture that loses detail on its way there (more bits, more chroma, other colours) is
// captured from this instead, so the file holds the picture as the recording has it.
class CDecodedPicture {
public:
    // Holds its own reference to the frame's pixels; empty when none could be taken.
    explicit CDecodedPicture(const AVFrame* frame);
    ~CDecodedPicture();
    CDecodedPicture(const CDecodedPicture&) = delete;
    CDecodedPicture& operator=(const CDecodedPicture&) = delete;

    int Width() const;
    int Height() const;
    // The picture as packed 24-bit B, G, R rows, top down, converted as FFmpeg's own tools
    // convert it (libswscale with its usual bicubic filter, the picture's range and matrix);
    // false when it cannot be converted.
    bool ToBgr(std::vector<uint8_t>* bgr) const;

private:
    AVFrame* m_frame = nullptr;
};
