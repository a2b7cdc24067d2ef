#pragma once

#include <cstdint>
#include <deque>
#include <set>

#include "VDEC.h"
#include "YuvPlanes.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// H.264 (or HEVC) decoding through libavcodec, one thread. Streams that reorder their frames
// give each picture after the decoder's own delay: decoded pictures wait in display order,
// each with its presentation time, until the owner presents or drops them (Send,
// NextPictureTime, PresentNextPicture). With the engine-wide hardware switch on, H.264 is
// decoded through a VA-API device when one opens; its pictures are copied back and
// presented like software ones, and any failure there falls back to software decoding.
//
// Presentation times: a reader gives either each frame's presentation time (frames then
// arrive with times out of order when the stream reorders) or a time per frame in decode
// order. Pictures leave the decoder in display order, so in the first case a picture's
// time is the one its own frame came with; in the second the n-th picture takes the n-th
// smallest time fed, which keeps pictures evenly spaced in display order.
class CVDECH264 : public CVDEC {
public:
    CVDECH264();
    ~CVDECH264() override;

    // Set by the owner before Open when the recording's video is HEVC.
    void SetHevc(int hevc) { m_hevc = hevc ? 1 : 0; }

    int Open(int unused) override;
    // Feeds one frame and presents every picture that comes out; nonzero when one did.
    int Decode(int type, const uint8_t* data, int length, uint32_t timeLow,
               uint32_t timeHigh) override;
    int Close() override;
    void Flush() override;

    int Send(int type, const uint8_t* data, int length, uint64_t time) override;
    int Drain() override;
    int PendingPictures() const override;
    bool NextPictureTime(uint64_t* time, int index = 0) const override;
    bool HoldsFrames() const override;
    int PresentNextPicture() override;
    void DropNextPicture() override;
    // Frames the decoder holds back before their pictures come out (0 without reordering).
    int ReorderDelay() const;

    // True once pictures come from the hardware decoder.
    bool IsHardwareDecoding() const;

private:
    int SetupDxva2();
    // Drops the hardware path for good and reopens the codec for software decoding.
    void FallBackToSoftware(const char* reason);
    // Sends one packet (null: the end of the stream) and queues what comes out.
    int SendPacket(const uint8_t* data, int length, int type, uint64_t time, bool* hardwareFailed);
    void ReceivePictures(bool* hardwareFailed);
    // The presentation time of a picture that came out with its own frame's time `own`.
    uint64_t TakeTime(int64_t own);
    void ClearPictures();
    void ForgetTimes();

    struct Picture {
        AVFrame* frame = nullptr;  // owned reference
        uint64_t time = 0;
    };

    int m_codecOpened = 0;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    int m_open = 0;
    int m_hevc = 0;
    AVFrame* m_transferFrame = nullptr;
    AVPacket* m_packet = nullptr;
    AVBufferRef* m_hwDevice = nullptr;
    // The last two pictures presented: the newest one's planes are held by the base (until
    // the next picture), so each picture is laid out in the other slot.
    CYuvPlanes m_planes[2];
    AVFrame* m_shown[2] = {nullptr, nullptr};
    int m_slot = 0;

    std::deque<Picture> m_pictures;
    // Times of the frames fed since the last flush whose pictures have not come out yet.
    std::multiset<uint64_t> m_pendingTimes;
    bool m_haveLastInput = false;
    uint64_t m_lastInput = 0;
    // Frames came with presentation times (out of order in decode order).
    bool m_ownTimes = false;
    // The end of the stream was sent: the codec takes frames again after a flush.
    bool m_drained = false;
};
