#include "WaveOutPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "DebugTrace.h"
#include "LogWriter.h"

namespace {

std::mutex g_sdlLock;  // SDL's subsystem calls are not thread-safe

// SDL's audio is started once and kept for the life of the process. Starting it can be slow
// (it may connect to the session bus and the sound server), and sound is switched on and off
// often, by callers that hold their channel's lock while they do it.
bool StartSdlAudio() {
    std::lock_guard<std::mutex> lock(g_sdlLock);
    static bool started = false;
    if (!started) {
        // The program that plays decides what its signals do; SDL would otherwise take over
        // SIGINT and SIGTERM here and turn them into events nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return started;
}

// A machine without a sound device plays without sound; the log says so once, not at every
// recording.
void LogNoSoundOnce(const char* step) {
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        KLOG(2, "no sound output (%s: %s): sound is skipped", step, SDL_GetError());
}

}  // namespace

struct CWaveOutPlayer::Shared {
    std::atomic<int> state{kClosed};
    std::atomic<int> stop{0};
    std::atomic<int> paused{0};
    std::atomic<int> refilling{0};  // refills in progress
    std::atomic<int> volumeLevel{65535};

    std::mutex callbackLock;  // the callback and its user value change together
    WVWriteWaveCB callback = nullptr;
    void* user = nullptr;

    // Used by the device's thread only while playing.
    std::vector<uint8_t> buffers[2];
    bool queued[2] = {false, false};
    int current = 0;
    size_t offset = 0;
    int shortFills = 0;
    uint8_t silence = 0;
    int bitsPerSample = 16;

    void Refill(int index);
    void Output(uint8_t* stream, int length);
};

void CWaveOutPlayer::Shared::Refill(int index) {
    // Counted before the stop flag is tested, so a stop that sees no refill in progress
    // also sees none start after it.
    refilling.fetch_add(1);
    if (stop.load()) {
        refilling.fetch_sub(1);
        return;
    }
    std::vector<uint8_t>& buffer = buffers[index];
    const int size = static_cast<int>(buffer.size());
    if (paused.load()) {
        std::memset(buffer.data(), silence, buffer.size());
    } else {
        WVWriteWaveCB cb;
        void* u;
        {
            std::lock_guard<std::mutex> lock(callbackLock);
            cb = callback;
            u = user;
        }
        int n = cb ? cb(buffer.data(), size, u) : 0;
        n = std::clamp(n, 0, size);
        if (n < size) {
            // Brief gaps keep the old tail; from the fifth short fill in a row it is silenced.
            if (shortFills++ >= 4)
                std::memset(buffer.data() + n, silence, size - n);
        } else {
            shortFills = 0;
        }
    }
    queued[index] = true;
    refilling.fetch_sub(1);
}

void CWaveOutPlayer::Shared::Output(uint8_t* stream, int length) {
    const int level = volumeLevel.load();
    while (length > 0) {
        std::vector<uint8_t>& buffer = buffers[current];
        if (state.load() != kPlaying || !queued[current] || buffer.empty()) {
            std::memset(stream, silence, length);
            return;
        }
        const size_t n = std::min(static_cast<size_t>(length), buffer.size() - offset);
        const uint8_t* src = buffer.data() + offset;
        if (level >= 65535) {
            std::memcpy(stream, src, n);
        } else if (bitsPerSample == 8) {
            for (size_t i = 0; i < n; ++i)
                stream[i] = static_cast<uint8_t>((src[i] - 128) * level / 65535 + 128);
        } else {
            size_t i = 0;
            for (; i + 1 < n; i += 2) {
                const int s = static_cast<int16_t>(src[i] | (src[i + 1] << 8));
                const int g = s * level / 65535;
                stream[i] = static_cast<uint8_t>(g);
                stream[i + 1] = static_cast<uint8_t>(g >> 8);
            }
            if (i < n)
                stream[i] = src[i];
        }
        stream += n;
        length -= static_cast<int>(n);
        offset += n;
        if (offset == buffer.size()) {
            offset = 0;
            queued[current] = false;
            const int done = current;
            current ^= 1;
            if (state.load() == kPlaying)
                Refill(done);
        }
    }
}

static void SDLCALL AudioCallback(void* userdata, Uint8* stream, int length) {
    static_cast<CWaveOutPlayer::Shared*>(userdata)->Output(stream, length);
}

CWaveOutPlayer::CWaveOutPlayer() : m_shared(std::make_shared<Shared>()) {}

CWaveOutPlayer::~CWaveOutPlayer() {
    Stop();
}

bool CWaveOutPlayer::SetFormat(const void* format, int bufferSize) {
    if (!format || bufferSize <= 0 || bufferSize > (16 << 20))
        return false;
    std::memcpy(&m_format, format, sizeof m_format);
    m_bufferSize = bufferSize;
    return true;
}

void CWaveOutPlayer::SetWriteCallback(void* user, WVWriteWaveCB callback) {
    std::lock_guard<std::mutex> lock(m_shared->callbackLock);
    m_shared->user = user;
    m_shared->callback = callback;
}

void CWaveOutPlayer::Pause(int flag) {
    m_shared->paused.store(flag ? 1 : 0);
}

void CWaveOutPlayer::SetVolume(int volume) {
    volume = std::clamp(volume, 0, 100);
    m_shared->volumeLevel.store(volume * 65535 / 100);
}

int CWaveOutPlayer::GetState() const {
    return m_shared->state.load();
}

int CWaveOutPlayer::GetVolumeLevel() const {
    return m_shared->volumeLevel.load();
}

CWaveOutPlayer::PlayResult CWaveOutPlayer::Play() {
    Shared& s = *m_shared;
    if (s.state.load() == kPlaying)
        return kNotStarted;
    const int bits = m_format.bitsPerSample;
    const int channels = m_format.channels;
    if (m_format.formatTag != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 8 ||
        m_format.samplesPerSec < 1000 || m_format.samplesPerSec > 384000)
        return kStartFailed;

    // Silence for the format: 0x80 for unsigned 8-bit samples, 0 for signed 16-bit ones.
    s.silence = bits == 8 ? 0x80 : 0x00;
    s.bitsPerSample = bits;
    for (auto& b : s.buffers)
        b.assign(m_bufferSize, s.silence);
    s.queued[0] = s.queued[1] = true;
    s.current = 0;
    s.offset = 0;
    s.shortFills = 0;

    if (!StartSdlAudio()) {
        DebugTrace("audio start failed: %s", SDL_GetError());
        LogNoSoundOnce("audio start failed");
        for (auto& b : s.buffers)
            std::vector<uint8_t>().swap(b);
        return kStartFailed;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = static_cast<int>(m_format.samplesPerSec);
    want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    int frames = std::max(1, m_bufferSize / (bits / 8 * channels));
    Uint16 samples = 64;
    while (samples < 4096 && samples * 2 <= frames)
        samples = static_cast<Uint16>(samples * 2);
    want.samples = samples;
    want.callback = AudioCallback;
    want.userdata = &s;
    SDL_AudioSpec have;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        DebugTrace("audio device open failed: %s", SDL_GetError());
        LogNoSoundOnce("audio device open failed");
        for (auto& b : s.buffers)
            std::vector<uint8_t>().swap(b);
        return kStartFailed;
    }
    s.stop.store(0);
    s.paused.store(0);
    s.state.store(kPlaying);
    SDL_PauseAudioDevice(m_device, 0);
    return kStarted;
}

void CWaveOutPlayer::Stop() {
    Shared& s = *m_shared;
    if (s.state.load() != kPlaying)
        return;
    s.stop.store(1);
    auto start = std::chrono::steady_clock::now();
    bool idle = false;
    while (!(idle = s.refilling.load() == 0) &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kStopWaitMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s.state.store(kStopping);
    const SDL_AudioDeviceID device = m_device;
    m_device = 0;
    if (!idle) {
        // The owner's callback is stuck inside a refill. Closing the device would wait for
        // it without limit: leave that to a detached thread that keeps what the device's
        // thread uses alive, and carry on with fresh state.
        DebugTrace("audio stop: a refill did not end within %d ms", kStopWaitMs);
        std::shared_ptr<Shared> keep = m_shared;
        m_shared = std::make_shared<Shared>();
        m_shared->volumeLevel.store(keep->volumeLevel.load());
        {
            std::lock_guard<std::mutex> lock(keep->callbackLock);
            m_shared->callback = keep->callback;
            m_shared->user = keep->user;
        }
        std::thread([keep, device] {
            SDL_CloseAudioDevice(device);
            keep->state.store(kClosed);
        }).detach();
        return;
    }
    SDL_CloseAudioDevice(device);  // returns once the device's thread has ended
    s.state.store(kClosed);
    for (auto& b : s.buffers)
        std::vector<uint8_t>().swap(b);
}
