#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

// A 32-bit image of a window's size on the library's own X connection, put into the window
// through MIT-SHM when possible and with XPutImage otherwise.
class CXImageTarget {
public:
    CXImageTarget();
    ~CXImageTarget();
    CXImageTarget(const CXImageTarget&) = delete;
    CXImageTarget& operator=(const CXImageTarget&) = delete;

    // Connects (once) and points the target at a window; false when no connection can be
    // made or the window cannot be used (unknown, or not a 24/32-bit TrueColor window).
    bool SetWindow(uint32_t window);
    // The window's current size; false when the window is gone.
    bool GetWindowSize(int* width, int* height);
    // Makes the image `width` x `height` (keeps it when the size is unchanged).
    bool Resize(int width, int height, bool allowShm);
    uint8_t* Pixels() const;
    int Stride() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Puts the image at (x, y) of the window and waits until the server has it; false on
    // any X error (the image is dropped then and made anew on the next Resize).
    bool Put(int x, int y);
    bool UsesShm() const { return m_shm; }
    Display* GetDisplay() const { return m_display; }

private:
    void DropImage();

    Display* m_display = nullptr;
    Window m_window = 0;
    GC m_gc = nullptr;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_segment{};
    bool m_shm = false;
    int m_width = 0;
    int m_height = 0;
};
