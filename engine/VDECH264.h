#pragma once

#include <cstdint>

#include "VDEC.h"
#include "YuvPlanes.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// H.264 (or HEVC) decoding through libavcodec. One packet gives its picture at once (low
// delay, no frame threading). With the engine-wide hardware switch on, H.264 is decoded
// through a VA-API device when one opens; its pictures are copied back and presented like
// software ones, and any failure there falls back to software decoding.
class CVDECH264 : public CVDEC {
public:
    CVDECH264();
    ~CVDECH264() override;

    // Set by the owner before Open when the recording's video is HEVC.
    void SetHevc(int hevc) { m_hevc = hevc ? 1 : 0; }

    int Open(int unused) override;
    int Decode(int type, const uint8_t* data, int length, uint32_t timeLow,
               uint32_t timeHigh) override;
    int Close() override;
    void Flush() override;

    // True once pictures come from the hardware decoder.
    bool IsHardwareDecoding() const;

private:
    int SetupDxva2();
    // Drops the hardware path for good and reopens the codec for software decoding.
    void FallBackToSoftware(const char* reason);
    int SendAndPresent(int type, const uint8_t* data, int length, uint32_t timeLow,
                       uint32_t timeHigh, bool* hardwareFailed);
    int PresentFrame(int type, uint32_t timeLow, uint32_t timeHigh, bool* hardwareFailed);

    int m_codecOpened = 0;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    int m_open = 0;
    int m_hevc = 0;
    AVFrame* m_transferFrame = nullptr;
    AVPacket* m_packet = nullptr;
    AVBufferRef* m_hwDevice = nullptr;
    CYuvPlanes m_planes;
};
