// What putting pictures into an X window costs, per 640x360 picture, of the process and of the
// X server (Xvfb found by DISPLAY): a bare shared-memory put, the floor of any software
// displayer on this machine, and the software displayer drawing a 720p picture into a window
// of that size. Runs only when a display is reachable.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "BenchXServer.h"
#include "DirectDraw.h"

namespace {

constexpr int kWindowW = 640, kWindowH = 360;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A mapped window of its own connection, without a backing store, as the program's windows.
struct BenchWindow {
    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    BenchWindow() {
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWindowW, kWindowH,
                                     0, 0, 0x808080);
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
        XEvent event;
        do {
            XNextEvent(display, &event);
        } while (event.type != MapNotify);
        XSync(display, False);
    }
    ~BenchWindow() {
        if (display) {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
};

// The process's and the server's CPU over the loop, per picture.
class CostCounter {
public:
    CostCounter() : m_process(ProcessCpuSeconds()), m_server(benchxserver::XServerCpuSeconds()) {}
    void Report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        if (n <= 0)
            return;
        state.counters["cpu_ms"] = (ProcessCpuSeconds() - m_process) / n * 1e3;
        state.counters["x_server_ms"] = (benchxserver::XServerCpuSeconds() - m_server) / n * 1e3;
    }

private:
    double m_process;
    double m_server;
};

// A 640x360 shared-memory image of the window's connection.
struct SharedImage {
    Display* display;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool busy = false;
    SharedImage(Display* d, int fill) : display(d) {
        const int screen = DefaultScreen(d);
        image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap,
                                nullptr, &segment, kWindowW, kWindowH);
        if (!image)
            return;
        segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kWindowH,
                               IPC_CREAT | 0600);
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        XShmAttach(d, &segment);
        XSync(d, False);
        shmctl(segment.shmid, IPC_RMID, nullptr);
        std::memset(image->data, fill, static_cast<size_t>(image->bytes_per_line) * kWindowH);
    }
    ~SharedImage() {
        if (!image)
            return;
        XShmDetach(display, &segment);
        XSync(display, False);
        shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
    }
};

// range(0): 0 puts one image and waits for the server after each put (a round trip per
// picture); 1 alternates two images and waits only for the server's completion event of the
// image about to be written, which has come long before.
void BM_SharedImagePut(benchmark::State& state) {
    BenchWindow w;
    if (!w.window || !XShmQueryExtension(w.display)) {
        state.SkipWithError("no X display with shared memory");
        return;
    }
    const bool completion = state.range(0) == 1;
    SharedImage images[2] = {SharedImage(w.display, 0x40), SharedImage(w.display, 0xC0)};
    const int completionType = XShmGetEventBase(w.display) + ShmCompletion;
    GC gc = XCreateGC(w.display, w.window, 0, nullptr);
    int next = 0;
    CostCounter cost;
    for (auto _ : state) {
        SharedImage& image = images[completion ? next : 0];
        next ^= 1;
        while (image.busy) {
            XEvent event;
            XNextEvent(w.display, &event);
            if (event.type == completionType)
                for (SharedImage& i : images)
                    if (i.segment.shmseg == reinterpret_cast<XShmCompletionEvent&>(event).shmseg)
                        i.busy = false;
        }
        image.image->data[0] ^= 1;  // the picture is written here
        XShmPutImage(w.display, w.window, gc, image.image, 0, 0, 0, 0, kWindowW, kWindowH,
                     completion ? True : False);
        if (completion) {
            image.busy = true;
            XFlush(w.display);
        } else {
            XSync(w.display, False);
        }
    }
    XSync(w.display, False);
    cost.Report(state);
    XFreeGC(w.display, gc);
}

void IgnorePicture(int32_t, AVShowSurface*, int32_t, int32_t, uint32_t, uint32_t, int32_t, int32_t,
                   int32_t, void*) {}

// The software displayer drawing a 1280x720 picture into the 640x360 window: conversion of
// the samples shown, the put and whatever waiting it does. With range(0) 1 a display callback
// is set (the main program sets one), so the whole picture is converted and then scaled.
void BM_SoftwareDisplayerDraw(benchmark::State& state) {
    BenchWindow w;
    if (!w.window) {
        state.SkipWithError("no X display");
        return;
    }
    const int pw = 1280, ph = 720;
    std::vector<uint8_t> y(static_cast<size_t>(pw) * ph), u(y.size() / 4), v(y.size() / 4);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = static_cast<uint8_t>(16 + i * 7 % 219);
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = static_cast<uint8_t>(16 + i * 3 % 224);
        v[i] = static_cast<uint8_t>(16 + i * 5 % 224);
    }
    CDirectDraw displayer;
    if (state.range(0) == 1)
        displayer.SetDisplayCallback(nullptr, IgnorePicture);
    displayer.SetHwnd(static_cast<uint32_t>(w.window));
    displayer.Init(pw, ph, 0);
    CostCounter cost;
    for (auto _ : state) {
        if (displayer.Draw(y.data(), pw, u.data(), v.data(), pw / 2, 0) != 0) {
            state.SkipWithError("draw failed");
            return;
        }
    }
    cost.Report(state);
}

}  // namespace

BENCHMARK(BM_SharedImagePut)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftwareDisplayerDraw)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3000)
    ->Unit(benchmark::kMillisecond);
