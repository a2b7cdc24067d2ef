#pragma once

// Plain libavcodec as the benchmarks' yardstick for decoding: one thread, opened once, each
// pass flushes it and decodes a clip, every picture received and dropped, nothing else. Open
// one before the timed rounds and warm it with a pass, so that it pays no cold start where
// the engine's decoder (also opened once) pays none.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "ClipEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace benchdecode {

inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class PlainDecoder {
public:
    explicit PlainDecoder(VideoCodec codec) {
        const AVCodec* decoder =
            avcodec_find_decoder(codec == VideoCodec::HEVC ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
        m_ctx = avcodec_alloc_context3(decoder);
        if (m_ctx) {
            m_ctx->thread_count = 1;
            m_ok = avcodec_open2(m_ctx, decoder, nullptr) == 0 && m_packet && m_frame;
        }
    }
    ~PlainDecoder() {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_ctx);
    }
    PlainDecoder(const PlainDecoder&) = delete;
    PlainDecoder& operator=(const PlainDecoder&) = delete;

    bool Ok() const { return m_ok; }

    // Thread CPU seconds of one pass over the clip; the pictures decoded are added to
    // `pictures`. With a `pace`, the frames are sent on that timetable, `perWake` of them at a
    // time when the first of them is due, the thread sleeping in between, as a player's
    // channel does; without, as fast as it goes.
    double Pass(const VideoClip& clip, int64_t* pictures, std::chrono::microseconds pace = {},
                int perWake = 1) {
        avcodec_flush_buffers(m_ctx);
        const double t0 = ThreadCpuSeconds();
        auto receive = [&] {
            while (avcodec_receive_frame(m_ctx, m_frame) >= 0) {
                ++*pictures;
                av_frame_unref(m_frame);
            }
        };
        const auto start = std::chrono::steady_clock::now();
        int sent = 0;
        for (const AccessUnit& unit : clip.units) {
            if (pace.count() > 0 && sent % perWake == 0)
                std::this_thread::sleep_until(start + sent * pace);
            ++sent;
            if (av_new_packet(m_packet, static_cast<int>(unit.data.size())) != 0)
                continue;
            std::copy(unit.data.begin(), unit.data.end(), m_packet->data);
            avcodec_send_packet(m_ctx, m_packet);
            av_packet_unref(m_packet);
            receive();
        }
        // Draining ends the stream for the decoder; the next pass's flush opens it again.
        avcodec_send_packet(m_ctx, nullptr);
        receive();
        return ThreadCpuSeconds() - t0;
    }

private:
    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_packet = av_packet_alloc();
    AVFrame* m_frame = av_frame_alloc();
    bool m_ok = false;
};

}  // namespace benchdecode
