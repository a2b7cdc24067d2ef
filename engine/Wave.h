#pragma once

#include <cstdint>
#include <vector>

#include "AVShow.h"
#include "MutexLock.h"

class CADEC;
class CChannelOwner;
class CFrameBuffer;

// One sound output of the display library for a channel. The output pulls its sound through
// WriteWaveCallBack, which pops the channel's audio frames from its ring, decodes them and
// fills exactly the room it is given; what does not fit is kept for the next call.
class CWave {
public:
    // The room one popped frame starts with; longer frames grow it up to kMaxFrameBytes.
    static constexpr uint32_t kWorkBufferSize = 8192;
    static constexpr uint32_t kMaxFrameBytes = 4194304;

    CWave();
    virtual ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    AVSHOW_HANDLE Handle() const { return m_handle; }

    void SetOwner(CChannelOwner* owner);
    void SetRing(CFrameBuffer* ring);
    // Not owned; null for raw PCM or until one is made from the first frame.
    void SetDecoder(CADEC* decoder);
    void SetRawPcm(int rawPcm);

    // Keeps the 20-byte wave header and hands it to the output with the size of its buffers.
    int SetWaveFormat(const void* header, int frameBytes);
    int Play();
    int Stop();
    int Pause(int pause);
    int SetVolume(int volume);

    // The output's refill callback: the bytes written into `buffer`, at most `length`; 0
    // when no sound is ready.
    static int32_t WriteWaveCallBack(uint8_t* buffer, int32_t length, void* user);

private:
    int32_t Fill(uint8_t* buffer, uint32_t length);
    // Pops and decodes one frame; returns its PCM (in the work buffer or the decode space)
    // and its byte count, 0 when it gave nothing.
    uint32_t NextFrame(const uint8_t** pcm);
    bool PopFrame(uint32_t* length);
    void DropPending();

    AVSHOW_HANDLE m_handle = 0;
    CFrameBuffer* m_ring = nullptr;
    CADEC* m_decoder = nullptr;
    uint8_t m_waveFormat[20] = {};
    std::vector<uint8_t> m_work;
    CChannelOwner* m_owner = nullptr;
    int m_rawPcm = 0;
    // Decoded PCM of one frame, and what of it did not fit into the last callback's room.
    std::vector<uint8_t> m_decoded;
    std::vector<uint8_t> m_pending;
    size_t m_pendingOffset = 0;
    // Guards the decoder, the ring pointer and the leftovers against setters on other
    // threads; the refill holds it while it runs.
    CMutexLock m_lock;
};
