#include "XErrorTrap.h"

#include <map>
#include <mutex>

namespace {

// Xlib keeps process-wide state (every connection's extension records, the error handler)
// that it locks only once XInitThreads has run, and that must happen before any other Xlib
// call of the process. Draw windows open, use and close connections on many threads, so the
// library turns it on as it is loaded.
__attribute__((constructor)) void InitXlibThreads() {
    XInitThreads();
}

std::mutex g_lock;
std::map<Display*, int> g_watched;  // connection -> first unreported error
XErrorHandler g_previous = nullptr;
bool g_installed = false;

int OnXError(Display* display, XErrorEvent* event) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_watched.find(display);
        if (it != g_watched.end()) {
            if (it->second == 0)
                it->second = event->error_code ? event->error_code : 255;
            return 0;
        }
    }
    return g_previous ? g_previous(display, event) : 0;
}

}  // namespace

Display* CXErrorTrap::OpenDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    g_watched[display] = 0;
    if (!g_installed) {
        g_previous = XSetErrorHandler(OnXError);
        g_installed = true;
    }
    return display;
}

void CXErrorTrap::CloseDisplay(Display* display) {
    if (!display)
        return;
    XSync(display, False);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_watched.erase(display);
    }
    // Closing removes the connection's records from the extensions' shared lists.
    std::lock_guard<std::mutex> extensions(ExtensionLock());
    XCloseDisplay(display);
}

std::mutex& CXErrorTrap::ExtensionLock() {
    static std::mutex lock;
    return lock;
}

int CXErrorTrap::SyncAndTakeError(Display* display) {
    XSync(display, False);
    return TakeError(display);
}

int CXErrorTrap::TakeError(Display* display) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_watched.find(display);
    if (it == g_watched.end())
        return 0;
    int error = it->second;
    it->second = 0;
    return error;
}
