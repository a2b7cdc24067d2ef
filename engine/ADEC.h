#pragma once

#include <cstdint>

// Base of the audio decoders: one compressed audio frame in, 16-bit PCM out.
//
// Room for the output: the AAC decoder copies no more than the byte count the sample count
// holds on entry; the G.711 decoder writes two bytes per input byte; the voice decoder
// writes up to CADECHis::kMaxOutputBytes. On return the sample count holds the number of
// 16-bit samples written (all channels together).
class CADEC {
public:
    CADEC(int subType, int kind) : m_subType(subType), m_kind(kind) {}
    virtual ~CADEC() = default;
    CADEC(const CADEC&) = delete;
    CADEC& operator=(const CADEC&) = delete;

    // 1 ready.
    virtual int Open() = 0;
    virtual int Close() { return 1; }
    // Nonzero when the frame was decoded.
    virtual int Decode(const uint8_t* input, uint32_t length, uint8_t* output,
                       uint16_t* samples) = 0;
    // Input bytes one decode takes.
    virtual int GetFrameSize() = 0;
    virtual int GetBufferSize() = 0;
    // The format of the samples produced: 1 with the rate and channel count once known,
    // 0 while the decoder cannot tell yet.
    virtual int GetOutputFormat(int* sampleRate, int* channels);

    int GetSubType() const { return m_subType; }
    int GetKind() const { return m_kind; }
    void SetMp4(int mp4) { m_mp4 = mp4 ? 1 : 0; }
    int IsMp4() const { return m_mp4; }

protected:
    int m_subType;
    int m_kind;
    uint8_t m_mp4 = 0;
};
