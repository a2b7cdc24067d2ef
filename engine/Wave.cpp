/*
 * Bridges a channel's ring of audio frames to the display library's sound output. The output
 * refills through WriteWaveCallBack. Fill first hands out bytes left from the previous refill,
 * then pulls frames through NextFrame, which pops each one with PopFrame and returns either the
 * raw bytes or the decoder's PCM. When a frame's PCM exceeds the room left, its tail waits in
 * m_pending for the next refill. SetRing, Play and Stop take m_lock and discard that tail, so
 * sound from an earlier ring or run is not played.
 */
#include "Wave.h"

#include <algorithm>
#include <cstring>

#include "ADEC.h"
#include "AutoLock.h"
#include "ChannelOwner.h"
#include "FrameBuffer.h"

namespace {
// Decode space for one frame: the AAC decoder is told its room as a 16-bit byte count, and
// G.711 doubles its input.
constexpr size_t kDecodeRoom = 65535;
}  // namespace

// The decode space starts at kDecodeRoom bytes; NextFrame grows it when a frame needs twice its
// length.
CWave::CWave() : m_work(kWorkBufferSize, 0), m_decoded(kDecodeRoom) {
    _AVSHOW_WVOpenWave(&m_handle);
    _AVSHOW_WVSetWriteWaveCB(m_handle, this, &CWave::WriteWaveCallBack);
}

CWave::~CWave() {
    // Closing stops the output and waits for a refill in progress.
    _AVSHOW_WVCloseWave(m_handle);
    m_handle = 0;
}

void CWave::SetOwner(CChannelOwner* owner) {
    CAutoLock lock(&m_lock);
    m_owner = owner;
}

void CWave::SetRing(CFrameBuffer* ring) {
    CAutoLock lock(&m_lock);
    m_ring = ring;
    // Leftovers came from the old ring's frames, so they go with it.
    DropPending();
}

void CWave::SetDecoder(CADEC* decoder) {
    CAutoLock lock(&m_lock);
    m_decoder = decoder;
}

void CWave::SetRawPcm(int rawPcm) {
    CAutoLock lock(&m_lock);
    m_rawPcm = rawPcm;
}

int CWave::SetWaveFormat(const void* header, int frameBytes) {
    if (header)
        std::memcpy(m_waveFormat, header, sizeof m_waveFormat);
    return _AVSHOW_WVSetWaveFormat(m_handle, header, frameBytes);
}

int CWave::Play() {
    {
        CAutoLock lock(&m_lock);
        // Dropping leftovers before starting keeps the previous run's tail from being heard first.
        DropPending();
    }
    return _AVSHOW_WVPlayWave(m_handle);
}

int CWave::Stop() {
    // Not under the lock: stopping waits for a refill, which takes it.
    const int result = _AVSHOW_WVStopWave(m_handle);
    CAutoLock lock(&m_lock);
    DropPending();
    return result;
}

int CWave::Pause(int pause) {
    return _AVSHOW_WVPauseWave(m_handle, pause);
}

int CWave::SetVolume(int volume) {
    return _AVSHOW_WVSetVolume(m_handle, volume);
}

int32_t CWave::WriteWaveCallBack(uint8_t* buffer, int32_t length, void* user) {
    auto* self = static_cast<CWave*>(user);
    if (!self || !buffer || length <= 0)
        return 0;
    return self->Fill(buffer, static_cast<uint32_t>(length));
}

void CWave::DropPending() {
    m_pending.clear();
    m_pendingOffset = 0;
}

int32_t CWave::Fill(uint8_t* buffer, uint32_t length) {
    CAutoLock lock(&m_lock);
    uint32_t written = 0;
    // Leftovers go out before any new frame so the sound stays in order; e.g. 300 bytes left and a
    // room of 1024 writes those 300, clears them and fills the other 724 from new frames.
    if (m_pendingOffset < m_pending.size()) {
        const size_t n = std::min<size_t>(m_pending.size() - m_pendingOffset, length);
        std::memcpy(buffer, m_pending.data() + m_pendingOffset, n);
        m_pendingOffset += n;
        written = static_cast<uint32_t>(n);
        if (m_pendingOffset == m_pending.size())
            DropPending();
    }
    // Stops when the room is full or a frame gives no sound; a frame used only to choose the
    // decoder also gives 0, so it ends this refill early.
    while (written < length) {
        const uint8_t* pcm = nullptr;
        const uint32_t produced = NextFrame(&pcm);
        if (produced == 0)
            break;
        const uint32_t n = std::min(produced, length - written);
        std::memcpy(buffer + written, pcm, n);
        written += n;
        // Only the last frame of a refill can overflow, since written then reaches length; e.g.
        // 1024 bytes produced into 400 of room keeps 624.
        if (n < produced) {
            // The rest opens the next call.
            m_pending.assign(pcm + n, pcm + produced);
            m_pendingOffset = 0;
        }
    }
    return static_cast<int32_t>(written);
}

bool CWave::PopFrame(uint32_t* length) {
    if (!m_ring)
        return false;
    FrameHeader header;
    for (;;) {
        uint32_t room = static_cast<uint32_t>(m_work.size());
        // On failure the code reads room as the next frame's size, with 0 meaning nothing is
        // queued.
        if (m_ring->Pop(&header, m_work.data(), &room)) {
            *length = header.length;
            return true;
        }
        if (room == 0)
            return false;  // the ring is empty
        if (room > kMaxFrameBytes) {
            // Larger than any frame the engine queues: dropped unheard.
            m_ring->Pop(&header, nullptr);
            continue;
        }
        // Grows the work buffer to fit the frame and pops again; the larger size stays for later
        // frames.
        m_work.resize(room);
    }
}

uint32_t CWave::NextFrame(const uint8_t** pcm) {
    uint32_t length = 0;
    if (!PopFrame(&length) || length == 0)
        return 0;
    if (m_rawPcm) {
        *pcm = m_work.data();
        return length;
    }
    if (!m_decoder) {
        // This frame only chooses the decoder; it is not heard.
        if (m_owner)
            m_owner->CreateAudioDecoderByFrame(m_work.data(), length);
        return 0;
    }
    // G.711 output is twice its input, so the space is made at least twice the frame.
    if (m_decoded.size() < 2 * static_cast<size_t>(length))
        m_decoded.resize(2 * length);
    // The decoder's room is a 16-bit byte count, hence the cap; the count it returns is doubled
    // into bytes and held within the space.
    uint16_t samples = static_cast<uint16_t>(std::min(m_decoded.size(), kDecodeRoom));
    m_decoder->Decode(m_work.data(), length, m_decoded.data(), &samples);
    *pcm = m_decoded.data();
    return static_cast<uint32_t>(
        std::min<size_t>(static_cast<size_t>(samples) * 2, m_decoded.size()));
}
