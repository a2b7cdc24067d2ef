#include "ADECFaad.h"

#include <neaacdec.h>

#include <cstring>

#include "DebugTrace.h"

CADECFaad::~CADECFaad() {
    Close();
}

int CADECFaad::Open() {
    Close();
    m_handle = NeAACDecOpen();
    if (!m_handle)
        return 0;
    if (m_mp4) {
        NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(m_handle);
        if (config) {
            config->defObjectType = MAIN;
            config->defSampleRate = 8000;
            config->outputFormat = FAAD_FMT_16BIT;
            config->dontUpSampleImplicitSBR = 1;
            NeAACDecSetConfiguration(m_handle, config);
        }
    }
    m_initialised = false;
    m_sampleRate = 0;
    m_channels = 0;
    return 1;
}

int CADECFaad::Close() {
    if (!m_handle)
        return 0;
    NeAACDecClose(m_handle);
    m_handle = nullptr;
    m_initialised = false;
    return 1;
}

int CADECFaad::Decode(const uint8_t* input, uint32_t length, uint8_t* output, uint16_t* samples) {
    if (!samples)
        return 0;
    const uint32_t capacity = *samples;
    *samples = 0;
    if (!m_handle || !input || length == 0 || !output)
        return 0;
    // FAAD2 takes its input through non-const pointers but does not write to it.
    auto* data = const_cast<unsigned char*>(input);
    if (!m_initialised) {
        unsigned long rate = 0;
        unsigned char channels = 0;
        long skip = NeAACDecInit(m_handle, data, length, &rate, &channels);
        if (skip < 0 || static_cast<unsigned long>(skip) > length) {
            // FAAD2 keeps what a failed set-up allocated and loses it when it is set up again:
            // the next frame starts on a fresh decoder.
            Open();
            return 0;
        }
        m_sampleRate = rate;
        m_channels = channels;
        m_initialised = true;
        // An ADIF header is skipped once; an ADTS header belongs to its frame.
        data += skip;
        length -= static_cast<uint32_t>(skip);
        if (length == 0)
            return 0;
    }
    NeAACDecFrameInfo info;
    std::memset(&info, 0, sizeof info);
    void* pcm = NeAACDecDecode(m_handle, &info, data, length);
    if (!pcm || info.error) {
        DebugTrace("NeAACDecDecode() failed\n");
        return 0;
    }
    if (info.samples == 0)
        return 0;
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    // info.samples counts every channel's samples, two bytes each.
    unsigned long bytes = info.samples * 2;
    if (bytes > capacity)
        bytes = capacity & ~1u;
    std::memcpy(output, pcm, bytes);
    *samples = static_cast<uint16_t>(bytes / 2);
    return bytes ? 1 : 0;
}

int CADECFaad::GetOutputFormat(int* sampleRate, int* channels) {
    if (!m_initialised || m_sampleRate == 0 || m_channels == 0)
        return 0;
    if (sampleRate)
        *sampleRate = static_cast<int>(m_sampleRate);
    if (channels)
        *channels = m_channels;
    return 1;
}
