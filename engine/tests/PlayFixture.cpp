/*
 * Writes synthetic recordings and provides the shared pieces the player tests rely on.
 * WriteRecording pairs an encoded clip with an optional GPS route and hands both to the writer.
 * ManualTicks installs a process-wide tick counter that the test moves by hand. TestWindows opens
 * its own X connection and maps windows for the player to draw into. PlayLog gathers what the
 * decode, information and end callbacks report, under one mutex, for test threads to read back.
 */
#include "PlayFixture.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "AspenWriter.h"
#include "ClipEncoder.h"
#include "GpsRoute.h"
#include "SyntheticPicture.h"
#include "SystemTime.h"

namespace {

// The GL driver comes and goes with the X connections that use it; kept loaded, the leak
// checker can name what it keeps for itself.
const bool g_driverResident = [] {
    // The paths are tried in order and the first that loads wins; RTLD_NODELETE keeps the driver
    // mapped after every X connection that used it has closed.
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE))
            return true;
    }
    return false;
}();

// One counter for the whole process: every ManualTicks shares it, and ManualTick reads it from
// whichever thread the engine asks on.
std::atomic<uint32_t> g_tick{0};

uint32_t ManualTick() {
    return g_tick.load();
}

}  // namespace

std::string WriteRecording(const std::string& folder, const std::string& name,
                           const RecordingSpec& spec, std::string* error) {
    ClipSpec clip;
    clip.fps = spec.fps;
    // For example, 60 seconds at 25 pictures a second gives 1500 frames.
    clip.frameCount = spec.seconds * spec.fps;
    clip.gop = spec.gop;
    // Only the low four bits are drawn into the picture, so tag 17 reads back as 1, while
    // rec.channel keeps the full tag.
    clip.tag = spec.tag & 15;
    clip.width = spec.width;
    clip.height = spec.height;
    AspenRecording rec;
    rec.video = ClipEncoder::Get(clip, error);
    if (!rec.video)
        return std::string();
    rec.audio = spec.audio;
    rec.channel = spec.tag;
    rec.start = spec.start;
    RouteSpec routeSpec;
    routeSpec.start = spec.start;
    routeSpec.durationMs = spec.seconds * 1000;
    GpsRoute route(routeSpec);
    // route is a local, so rec.route is valid only until this function returns, which covers the
    // Write call below.
    rec.route = spec.gps ? &route : nullptr;
    // No separator is added here, so the folder must already end in one.
    const std::string path = folder + name;
    if (!AspenWriter::Write(path, rec, nullptr, error))
        return std::string();
    return path;
}

ManualTicks::ManualTicks(uint32_t start) {
    // The counter is set before the source is installed, so the first read already sees the start
    // value.
    g_tick.store(start);
    SetTickSource(&ManualTick);
}

ManualTicks::~ManualTicks() {
    SetTickSource(nullptr);
}

void ManualTicks::Advance(uint32_t ms) {
    g_tick.fetch_add(ms);
}

uint32_t ManualTicks::Now() const {
    return g_tick.load();
}

TestWindows::TestWindows(int count, int width, int height) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    // A server that lost its last client resets and refuses connections for a moment.
    Display* display = nullptr;
    // Up to 50 tries, 40 ms apart, which waits out about two seconds of server reset.
    for (int attempt = 0; attempt < 50 && !display; ++attempt) {
        if (attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        display = XOpenDisplay(nullptr);
    }
    if (!display)
        return;
    m_display = display;
    const int screen = DefaultScreen(display);
    for (int i = 0; i < count; ++i) {
        Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 10 + 20 * i,
                                       10 + 20 * i, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
        XMapWindow(display, w);
        m_ids.push_back(static_cast<uint32_t>(w));
    }
    // Ensures the windows exist on the server before their ids reach the player.
    XSync(display, False);
}

TestWindows::~TestWindows() {
    auto* display = static_cast<Display*>(m_display);
    if (!display)
        return;
    for (uint32_t id : m_ids)
        XDestroyWindow(display, id);
    XCloseDisplay(display);
}

void PlayLog::OnDecoded(int32_t channel, uint8_t* y, int32_t yPitch, uint8_t*, uint8_t*, int32_t,
                        int32_t width, int32_t height, uint32_t timeLow, uint32_t timeHigh, int32_t,
                        void* user) {
    auto* self = static_cast<PlayLog*>(user);
    Presented p;
    p.channel = channel;
    p.frame = SyntheticPicture::ReadFrameNumber(y, yPitch, width, height, &p.tag);
    // For example, high 1 and low 5 give 4294967301.
    p.time = static_cast<uint64_t>(timeHigh) << 32 | timeLow;
    std::lock_guard<std::mutex> lock(self->m_lock);
    self->m_pictures.push_back(p);
    self->m_last[channel] = p;
}

void PlayLog::OnInfo(int32_t, const FrameInfoBlock*, int32_t, uint32_t timeLow, uint32_t timeHigh,
                     void* user) {
    auto* self = static_cast<PlayLog*>(user);
    std::lock_guard<std::mutex> lock(self->m_lock);
    self->m_info.push_back(static_cast<uint64_t>(timeHigh) << 32 | timeLow);
}

void PlayLog::OnEnd(int32_t, void* user) {
    auto* self = static_cast<PlayLog*>(user);
    std::lock_guard<std::mutex> lock(self->m_lock);
    // Copies every channel's last picture as it stood when the end came; the count rises under the
    // same lock.
    self->m_atEnd = self->m_last;
    self->m_ends.fetch_add(1);
}

std::vector<Presented> PlayLog::Pictures() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pictures;
}

std::vector<int> PlayLog::Frames(int channel) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<int> frames;
    for (const Presented& p : m_pictures) {
        if (p.channel == channel)
            frames.push_back(p.frame);
    }
    return frames;
}

bool PlayLog::Last(int channel, Presented* out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_last.find(channel);
    if (it == m_last.end())
        return false;
    *out = it->second;
    return true;
}

std::vector<uint64_t> PlayLog::InfoTimes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_info;
}

std::map<int, Presented> PlayLog::AtEnd() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_atEnd;
}

void PlayLog::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    // m_last, m_atEnd and the end count survive a Clear.
    m_pictures.clear();
    m_info.clear();
}

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // done is checked before the limit, so a condition that already holds returns true even when
    // limitMs is 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    // If every sample differs by 1, the mse is 1 and the result is 10·log10(65025), about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}
