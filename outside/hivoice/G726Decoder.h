#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// G.726 through FFmpeg's decoders, keeping the codec state from one frame to the next.
class G726Decoder {
public:
    G726Decoder() = default;
    ~G726Decoder();
    G726Decoder(const G726Decoder&) = delete;
    G726Decoder& operator=(const G726Decoder&) = delete;

    // codeBits 2 to 5 (16 to 40 kbit/s); msbFirst: the first codeword in the high bits of a
    // byte. False when FFmpeg cannot provide the decoder.
    bool Open(int codeBits, bool msbFirst);
    // Decodes `size` bytes into at most `maxSamples` samples; the number written, or -1.
    int Decode(const uint8_t* data, int size, int16_t* output, int maxSamples);

private:
    void Close();

    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
};
