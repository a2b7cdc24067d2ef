#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ADEC.h"

// Stands between a channel's sound output and an audio decoder whose output format is only
// known once it has decoded (AAC: FAAD2 turns mono into two channels and may double the
// rate). When the decoder reports a format other than the one the output was opened with,
// the samples are held back (never played at the wrong speed) and the new format waits for
// the channel thread, which reopens the output with it.
//
// Decode runs on the sound device's thread; the expected format and the change are atomics,
// so the channel thread may read and set them at any time.
class CAudioFormatWatch : public CADEC {
public:
    CAudioFormatWatch(std::unique_ptr<CADEC> decoder, int sampleRate, int channels);

    int Open() override { return m_decoder->Open(); }
    int Close() override { return m_decoder->Close(); }
    int Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) override;
    int GetFrameSize() override { return m_decoder->GetFrameSize(); }
    int GetBufferSize() override { return m_decoder->GetBufferSize(); }
    int GetOutputFormat(int* sampleRate, int* channels) override;

    // The format the output now plays.
    void SetExpected(int sampleRate, int channels);
    // True once, with the decoder's format, after it turned out to differ from the expected.
    bool TakeChange(int* sampleRate, int* channels);

private:
    std::unique_ptr<CADEC> m_decoder;
    std::atomic<int> m_expectedRate;
    std::atomic<int> m_expectedChannels;
    // Rate and channels packed into one value so the pair is always read whole; 0 = none.
    std::atomic<uint64_t> m_change{0};
};
