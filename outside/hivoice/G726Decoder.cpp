/*
 * Wraps one FFmpeg G.726 decoder. Open picks the bit-packing variant and code size, then opens a
 * mono 8 kHz context. Decode feeds each payload as one packet and drains every frame it yields, so
 * the codec's adaptive state carries across calls. Close frees the context, packet and frame, and
 * runs on reopen, on failure and on destruction.
 */
#include "G726Decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

bool G726Decoder::Open(int codeBits, bool msbFirst) {
    // Reopening first releases any earlier context. A failed Open therefore leaves the object
    // closed, and Decode then returns -1.
    Close();
    if (codeBits < 2 || codeBits > 5)
        return false;
    const AVCodec* codec =
        avcodec_find_decoder(msbFirst ? AV_CODEC_ID_ADPCM_G726 : AV_CODEC_ID_ADPCM_G726LE);
    if (!codec)
        return false;
    m_context = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_context && m_packet && m_frame) {
        m_context->sample_rate = 8000;
        m_context->bits_per_coded_sample = codeBits;
        av_channel_layout_default(&m_context->ch_layout, 1);
        if (avcodec_open2(m_context, codec, nullptr) == 0)
            return true;
    }
    Close();
    return false;
}

void G726Decoder::Close() {
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

G726Decoder::~G726Decoder() {
    Close();
}

int G726Decoder::Decode(const uint8_t* data, int size, int16_t* output, int maxSamples) {
    if (!m_context || !data || size <= 0 || !output || maxSamples <= 0)
        return -1;
    av_packet_unref(m_packet);
    if (av_new_packet(m_packet, size) < 0)
        return -1;
    std::memcpy(m_packet->data, data, static_cast<size_t>(size));
    int ret = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (ret < 0)
        return -1;
    int written = 0;
    // Drains until FFmpeg asks for more input (EAGAIN) or reports the end. Frames in any sample
    // format other than packed 16-bit are dropped, and samples beyond maxSamples are discarded,
    // not kept for the next call.
    while ((ret = avcodec_receive_frame(m_context, m_frame)) == 0) {
        if (m_frame->format == AV_SAMPLE_FMT_S16) {
            int n = m_frame->nb_samples;
            if (n > maxSamples - written)
                n = maxSamples - written;
            if (n > 0)
                std::memcpy(output + written, m_frame->data[0], static_cast<size_t>(n) * 2);
            written += n > 0 ? n : 0;
        }
        av_frame_unref(m_frame);
    }
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
        return -1;
    return written;
}
