#include "TestWindow.h"

#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The GL driver is loaded and unloaded with the X connections that use it. Keep it loaded
// for the whole test program, so that the leak checker can name the blocks it keeps for
// itself (and the suppressions can match them).
const bool g_driverResident = [] {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE))
            return true;
    return false;
}();

}  // namespace

TestWindow::TestWindow(int width, int height) : m_width(width), m_height(height) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        std::fprintf(stderr, "TestWindow: cannot open the display\n");
        return;
    }
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x808080;
    attributes.event_mask = StructureNotifyMask;
    // Tests run side by side on one screen: keep what is drawn even where another test's
    // window lies on top, so that the read-back sees this window's own pixels.
    attributes.backing_store = Always;
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, width, height, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWEventMask | CWBackingStore, &attributes);
    XMapWindow(m_display, m_window);
    XEvent event;
    do {
        XNextEvent(m_display, &event);
    } while (event.type != MapNotify);
    XSync(m_display, False);
}

TestWindow::~TestWindow() {
    Destroy();
    if (m_display)
        XCloseDisplay(m_display);
}

void TestWindow::Resize(int width, int height) {
    if (!m_window)
        return;
    XResizeWindow(m_display, m_window, width, height);
    XSync(m_display, False);
    m_width = width;
    m_height = height;
}

void TestWindow::Destroy() {
    if (!m_window)
        return;
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    m_window = 0;
}

std::vector<uint32_t> TestWindow::Capture() {
    std::vector<uint32_t> pixels;
    if (!m_window)
        return pixels;
    XSync(m_display, False);
    XImage* image = XGetImage(m_display, m_window, 0, 0, m_width, m_height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            pixels[static_cast<size_t>(y) * m_width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
}

std::vector<uint32_t> TestWindow::CaptureWhen(
    const std::function<bool(const std::vector<uint32_t>&)>& shows) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<uint32_t> pixels = Capture();
    while (!(!pixels.empty() && shows(pixels)) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pixels = Capture();
    }
    return pixels;
}

int ColourDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}
