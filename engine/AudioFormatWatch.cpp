/*
 * Wraps an audio decoder and passes every call through, except that Decode checks the format the
 * inner decoder reports after each decode against the expected one. A playable format that differs
 * is stored as a packed change, and that decode's samples are dropped. TakeChange hands the change
 * over once and clears it. SetExpected records the format the output was reopened with, so later
 * decodes pass through again.
 */
#include "AudioFormatWatch.h"

namespace {

// What the sound output can open.
bool Playable(int sampleRate, int channels) {
    return sampleRate >= 1000 && sampleRate <= 384000 && channels >= 1 && channels <= 8;
}

// Rate in the high 32 bits and channels in the low 32. For example, 48000 Hz stereo gives (48000
// << 32) | 2. This is never 0, because Playable requires at least one channel.
uint64_t Pack(int sampleRate, int channels) {
    return static_cast<uint64_t>(static_cast<uint32_t>(sampleRate)) << 32 |
           static_cast<uint32_t>(channels);
}

}  // namespace

CAudioFormatWatch::CAudioFormatWatch(std::unique_ptr<CADEC> decoder, int sampleRate, int channels)
    : CADEC(decoder->GetSubType(), decoder->GetKind()),
      m_decoder(std::move(decoder)),
      m_expectedRate(sampleRate),
      m_expectedChannels(channels) {}

int CAudioFormatWatch::Decode(const uint8_t* input, uint32_t length, uint8_t* output,
                              uint16_t* samples) {
    const int result = m_decoder->Decode(input, length, output, samples);
    int rate = 0, channels = 0;
    // An unknown or unplayable format cannot be opened by the output, so the decode passes through
    // unchanged.
    if (!m_decoder->GetOutputFormat(&rate, &channels) || !Playable(rate, channels))
        return result;
    if (rate == m_expectedRate.load() && channels == m_expectedChannels.load())
        return result;
    m_change.store(Pack(rate, channels));
    if (samples)
        *samples = 0;
    // Zero samples and a 0 result hold back output decoded in the old format.
    return 0;
}

int CAudioFormatWatch::GetOutputFormat(int* sampleRate, int* channels) {
    return m_decoder->GetOutputFormat(sampleRate, channels);
}

void CAudioFormatWatch::SetExpected(int sampleRate, int channels) {
    m_expectedRate.store(sampleRate);
    m_expectedChannels.store(channels);
}

bool CAudioFormatWatch::TakeChange(int* sampleRate, int* channels) {
    const uint64_t change = m_change.exchange(0);
    if (change == 0)
        return false;
    *sampleRate = static_cast<int>(change >> 32);
    *channels = static_cast<int>(change & 0xFFFFFFFFu);
    return true;
}
