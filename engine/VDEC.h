#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "MutexLock.h"

class CDraw;
class CChannelOwner;
class CDecodedPicture;

// Receives each decoded picture as the decoder's packed copy: Y plane, Y pitch (= width),
// U plane, V plane, chroma pitch, width, height, the picture's time in microseconds as two
// halves, a reserved 0 and the user value given with it. Runs on the decoding thread under
// the decoder's lock.
using VDecCallBack = void (*)(unsigned char* y, int yPitch, unsigned char* u, unsigned char* v,
                              int uvPitch, int width, int height, uint32_t timeLow,
                              uint32_t timeHigh, int reserved, void* user);

// Base of the video decoders: presents each decoded picture through the channel's draw
// window (none for a channel without a window), keeps the last one for repaints and
// captures, and tells the owner when the picture size becomes known or changes. The last
// picture is held by reference while the decoder keeps its planes (PresentHeld); a packed
// planar 4:2:0 copy is made only when a capture asks for it, the planes go, or the decode
// callback wants every picture.
class CVDEC {
public:
    CVDEC();
    virtual ~CVDEC();
    CVDEC(const CVDEC&) = delete;
    CVDEC& operator=(const CVDEC&) = delete;

    // 1 when the codec is open.
    virtual int Open(int unused) = 0;
    // Decodes one compressed frame (type 0 key frame, 1 other); nonzero when a picture was
    // presented.
    virtual int Decode(int type, const uint8_t* data, int length, uint32_t timeLow,
                       uint32_t timeHigh) = 0;
    virtual int Close();
    // Forgets the reference pictures and every picture not yet presented after a jump in the
    // stream; decoding resumes at the next key frame.
    virtual void Flush();

    // Decoding with the decoder's own delay. A stream that reorders its frames (B-frames)
    // gives each picture only after some later frames went in, so the caller feeds frames
    // with Send until NextPictureTime reports a picture, then presents or drops it. Pictures
    // come out in display order, each with its presentation time.
    //
    // Feeds one compressed frame (time in microseconds); 1 when the decoder took it, 0 when it
    // was refused (no codec, empty, or waiting for a key frame).
    virtual int Send(int type, const uint8_t* data, int length, uint64_t time);
    // End of the stream: every picture the decoder still holds comes out. Decoding then
    // starts again at the next key frame. The number of pictures that came out.
    virtual int Drain();
    // Pictures decoded and not yet presented or dropped.
    virtual int PendingPictures() const;
    // The presentation time of the next picture (`index` 1: the one after it); false when
    // there is none.
    virtual bool NextPictureTime(uint64_t* time, int index = 0) const;
    // True while frames went in whose pictures have not come out (Drain gives them).
    virtual bool HoldsFrames() const;
    // True until a key frame starts decoding (after opening, a flush or a drain).
    bool IsWaitingForKeyFrame() const { return m_waitKeyFrame != 0; }
    // Presents the next picture (Present); 1 when it was shown and kept.
    virtual int PresentNextPicture();
    // Forgets the next picture without presenting it.
    virtual void DropNextPicture();

    void SetOwner(CChannelOwner* owner) { m_owner = owner; }
    void SetDraw(CDraw* draw) { m_draw = draw; }
    void SetCallBack(VDecCallBack callBack, void* user);

    // Takes one decoded picture: (re)initialises the draw window when the size is new, draws
    // it, keeps the packed copy and hands it to the decode callback. Odd sizes carry their
    // last chroma column and row. 0 when the picture was refused (no planes, no size).
    int Present(int keyFrame, int width, int height, const uint8_t* y, int yPitch, const uint8_t* u,
                const uint8_t* v, int uvPitch, uint32_t timeLow, uint32_t timeHigh, int reserved);
    // As Present, for planes that stay valid until the next picture is presented (or
    // KeepHeldPictureAsCopy is called): no packed copy is made unless a capture, a repaint or
    // the decode callback needs one. `decoded`, when given, is the picture as the decoder
    // gave it, which the planes show with less detail: captures are made from it.
    int PresentHeld(int keyFrame, int width, int height, const uint8_t* y, int yPitch,
                    const uint8_t* u, const uint8_t* v, int uvPitch, uint32_t timeLow,
                    uint32_t timeHigh, std::shared_ptr<const CDecodedPicture> decoded = nullptr);
    // The planes of the last picture are about to go: a packed copy keeps it.
    void KeepHeldPictureAsCopy();
    // Presents the last picture again.
    void Redraw();
    // The last picture as a 24-bit BMP or a JPEG file; 1 written, 0 not (no picture, the
    // file cannot be made or written; a half-written file is removed).
    int CaptureBMP(const char* path);
    int CaptureJPEG(const char* path);

    // Size of the current picture, 0 x 0 before the first.
    void GetPictureSize(int* width, int* height);
    // True once a picture copy is held.
    bool HasPicture();

    // The engine-wide hardware decoding switch, read by each decoder when it is made.
    static void SetDxva2Switch(int on) { s_dxva2Switch.store(on ? 1 : 0); }
    static int GetDxva2Switch() { return s_dxva2Switch.load(); }

protected:
    CDraw* m_draw = nullptr;
    int m_redraw = 1;
    int m_pictureReady = 0;
    int m_waitKeyFrame = 1;
    int m_width = 0;
    int m_height = 0;
    VDecCallBack m_callBack = nullptr;
    void* m_callBackUser = nullptr;
    CMutexLock m_lock;
    CChannelOwner* m_owner = nullptr;
    int m_dxva2Mode = 0;
    int m_firstDecoded = 0;

private:
    int ChromaWidth() const { return (m_width + 1) / 2; }
    int ChromaHeight() const { return (m_height + 1) / 2; }
    int PresentPlanes(int keyFrame, int width, int height, const uint8_t* y, int yPitch,
                      const uint8_t* u, const uint8_t* v, int uvPitch, uint32_t timeLow,
                      uint32_t timeHigh, int reserved, bool held,
                      std::shared_ptr<const CDecodedPicture> decoded);
    size_t CopySize() const;
    void AllocateCopy();
    // Under the lock: the packed copy of the last picture, made from the held planes when
    // needed; false without a picture.
    bool EnsureCopyLocked();
    void CopyPicture(const uint8_t* y, int yPitch, const uint8_t* u, const uint8_t* v, int uvPitch);
    // The copy as packed 24-bit BGR rows, top down; empty without a picture.
    std::vector<uint8_t> CopyToBgr();

    std::vector<uint8_t> m_picture;
    bool m_copyValid = false;  // m_picture holds the last picture
    // The last picture as the decoder gave it, when its planes lost detail.
    std::shared_ptr<const CDecodedPicture> m_decoded;
    // The last picture's planes, owned by the decoder, when no copy was made.
    const uint8_t* m_heldY = nullptr;
    const uint8_t* m_heldU = nullptr;
    const uint8_t* m_heldV = nullptr;
    int m_heldYPitch = 0;
    int m_heldUVPitch = 0;
    uint8_t* m_y = nullptr;
    uint8_t* m_u = nullptr;
    uint8_t* m_v = nullptr;

    static std::atomic<int> s_dxva2Switch;
};
