#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <vector>

// A mapped top-level X window on a connection of the test's own, and a read-back of what it
// shows.
class TestWindow {
public:
    TestWindow(int width, int height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool Ok() const { return m_window != 0; }
    uint32_t Id() const { return static_cast<uint32_t>(m_window); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Resize(int width, int height);
    void Destroy();
    // The window's pixels as 0x00RRGGBB, row by row; empty when it cannot be read.
    std::vector<uint32_t> Capture();
    // Reads the window back until `shows` holds for its pixels, for at most a generous while:
    // a displayer reached through the library's exports puts its pictures on a connection of
    // its own, and they reach the server in their own time. The last read either way.
    std::vector<uint32_t> CaptureWhen(
        const std::function<bool(const std::vector<uint32_t>&)>& shows);

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    int m_width;
    int m_height;
};

// Channel distance of two 0x00RRGGBB pixels (the largest of the three).
int ColourDistance(uint32_t a, uint32_t b);
