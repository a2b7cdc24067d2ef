#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <cstdint>

// A 32-bit image of a window's size on the library's own X connection, put into the window
// through MIT-SHM when possible and with XPutImage otherwise.
//
// Putting does not wait for the server. With shared memory two images take turns: a picture
// is written into the one the server has said (by its completion event) it has finished
// reading, and the channel thread waits only when the server is two pictures behind. The
// window's size comes from its ConfigureNotify events on this connection, so drawing asks the
// server nothing per picture; only when the window's events cannot be had is it asked.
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
    // Readies an image of `width` x `height` for the next picture (the images are kept while
    // the size stays): one the server has finished reading. False when none can be made or
    // the connection reported an error, the window being gone.
    bool Resize(int width, int height, bool allowShm);
    uint8_t* Pixels() const;
    int Stride() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Puts the image readied by Resize at (x, y) of the window, without waiting for the
    // server; false on an X error seen so far (the images are dropped then and made anew on
    // the next Resize). The next picture goes into the other image.
    bool Put(int x, int y);
    // Waits until the server has shown every image put; false on an X error.
    bool WaitUntilShown();
    bool UsesShm() const { return m_shm; }
    Display* GetDisplay() const { return m_display; }

private:
    struct Image {
        XImage* image = nullptr;
        XShmSegmentInfo segment{};
        bool busy = false;  // put and not yet reported read by the server
    };

    bool MakeSharedImage(Image* image, int width, int height);
    void DropImages();
    // Takes the events that have arrived, without waiting: the window's size, its end and the
    // server's completion of puts.
    void ReadEvents();
    // The same with the extension lock held.
    void ReadQueuedEvents();
    // Waits for every request sent so far; then the server has read every image put.
    int SyncAndTakeError();
    bool AskWindowSize();

    Display* m_display = nullptr;
    Window m_window = 0;
    GC m_gc = nullptr;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    int m_completionType = -1;  // the server's completion event, once known
    bool m_sizeFromEvents = false;
    bool m_windowGone = false;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    std::array<Image, 2> m_images;
    int m_imageCount = 0;
    int m_current = 0;  // the image the next picture is written into
    bool m_shm = false;
    int m_width = 0;
    int m_height = 0;
};
