/*
 * Wraps a libavcodec H.264 or HEVC decoder for tests. The constructor opens it or records why not.
 * Decode copies one access unit into a padded packet, sends it and collects every picture now
 * ready, and Flush sends the end of stream and collects the rest. Each picture is reported with
 * its size, a damage flag, and the frame number and tag that SyntheticPicture reads back from its
 * luma plane.
 */
#include "ClipDecoder.h"

#include <algorithm>
#include <cstdint>

#include "AvHandles.h"
#include "SyntheticPicture.h"

struct ClipDecoder::Impl {
    CodecContextPtr ctx;
    FramePtr frame;
    PacketPtr packet;
};

// Any failure returns before m_impl is set, so ok() is false, Decode returns false, Flush does
// nothing, and m_error says why.
ClipDecoder::ClipDecoder(VideoCodec codec) {
    const AVCodec* dec =
        avcodec_find_decoder(codec == VideoCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
    if (!dec) {
        m_error = "decoder not available";
        return;
    }
    auto impl = std::make_unique<Impl>();
    impl->ctx.reset(avcodec_alloc_context3(dec));
    impl->frame.reset(av_frame_alloc());
    impl->packet.reset(av_packet_alloc());
    if (!impl->ctx || !impl->frame || !impl->packet) {
        m_error = "out of memory";
        return;
    }
    impl->ctx->thread_count = 1;
    int rc = avcodec_open2(impl->ctx.get(), dec, nullptr);
    if (rc < 0) {
        m_error = "cannot open decoder: " + AvErrorText(rc);
        return;
    }
    m_impl = std::move(impl);
}

ClipDecoder::~ClipDecoder() = default;

namespace {

void Drain(AVCodecContext* ctx, AVFrame* frame, std::vector<DecodedPicture>* out) {
    while (avcodec_receive_frame(ctx, frame) == 0) {
        DecodedPicture pic;
        pic.width = frame->width;
        pic.height = frame->height;
        // Counts as corrupt when the frame carries the corrupt flag or any decode error flag.
        pic.corrupt = (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 || frame->decode_error_flags != 0;
        // Only 8-bit 4:2:0 luma is read back; other formats leave frameNumber and tag at -1.
        if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) {
            pic.frameNumber = SyntheticPicture::ReadFrameNumber(
                frame->data[0], frame->linesize[0], frame->width, frame->height, &pic.tag);
        }
        out->push_back(pic);
        av_frame_unref(frame);
    }
}

}  // namespace

bool ClipDecoder::Decode(const uint8_t* data, size_t size, std::vector<DecodedPicture>* out) {
    if (!m_impl)
        return false;
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
        m_error = "empty or oversized access unit";
        return false;
    }
    // The decoder may read a little past the end of its input; give it padded memory.
    int rc = av_new_packet(m_impl->packet.get(), static_cast<int>(size));
    if (rc < 0) {
        m_error = "out of memory";
        return false;
    }
    std::copy(data, data + size, m_impl->packet->data);
    rc = avcodec_send_packet(m_impl->ctx.get(), m_impl->packet.get());
    // Released right after sending so the packet can take the next unit.
    av_packet_unref(m_impl->packet.get());
    bool accepted = rc >= 0;
    if (!accepted)
        m_error = "decoder rejected the data: " + AvErrorText(rc);
    // Runs even after a rejection, so pictures completed by earlier units still come out.
    Drain(m_impl->ctx.get(), m_impl->frame.get(), out);
    return accepted;
}

void ClipDecoder::Flush(std::vector<DecodedPicture>* out) {
    if (!m_impl)
        return;
    // A null packet puts the decoder into draining mode; it takes no further units after this.
    avcodec_send_packet(m_impl->ctx.get(), nullptr);
    Drain(m_impl->ctx.get(), m_impl->frame.get(), out);
}
