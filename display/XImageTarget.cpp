#include "XImageTarget.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <mutex>

#include "XErrorTrap.h"

CXImageTarget::CXImageTarget() = default;

CXImageTarget::~CXImageTarget() {
    DropImages();
    if (m_display) {
        if (m_gc)
            XFreeGC(m_display, m_gc);
        CXErrorTrap::CloseDisplay(m_display);
    }
}

bool CXImageTarget::SetWindow(uint32_t window) {
    if (!m_display)
        m_display = CXErrorTrap::OpenDisplay();
    if (!m_display || window == 0)
        return false;
    if (window == m_window && m_gc)
        return true;
    DropImages();
    if (m_gc) {
        XFreeGC(m_display, m_gc);
        m_gc = nullptr;
    }
    if (m_window)
        XSelectInput(m_display, m_window, NoEventMask);  // an error when it is gone: ignored
    m_window = 0;
    m_windowGone = false;
    SyncAndTakeError();
    // The size is read after the events are asked for, so that no change after it is missed;
    // the changes before it that are still queued end with the size read.
    XSelectInput(m_display, window, StructureNotifyMask);
    m_sizeFromEvents = SyncAndTakeError() == 0;
    XWindowAttributes attributes;
    const Status ok = XGetWindowAttributes(m_display, window, &attributes);
    if (!ok || SyncAndTakeError() != 0)
        return false;
    Visual* visual = attributes.visual;
    if (!visual || visual->c_class != TrueColor ||
        (attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    m_gc = XCreateGC(m_display, window, 0, nullptr);
    if (SyncAndTakeError() != 0) {
        if (m_gc)
            XFreeGC(m_display, m_gc);
        m_gc = nullptr;
        return false;
    }
    m_window = window;
    m_visual = visual;
    m_depth = attributes.depth;
    m_windowWidth = attributes.width;
    m_windowHeight = attributes.height;
    return true;
}

bool CXImageTarget::GetWindowSize(int* width, int* height) {
    if (!m_display || !m_window)
        return false;
    if (!m_sizeFromEvents && !AskWindowSize())
        return false;
    ReadEvents();
    if (m_windowGone) {
        DropImages();
        return false;
    }
    *width = m_windowWidth;
    *height = m_windowHeight;
    return true;
}

bool CXImageTarget::AskWindowSize() {
    // One request: the geometry alone (the attributes would take two).
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    Status ok;
    {
        // Completion events read on the way go through the extension's records.
        std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
        ok = XGetGeometry(m_display, m_window, &root, &x, &y, &w, &h, &border, &depth);
    }
    if (!ok || CXErrorTrap::TakeError(m_display) != 0) {
        m_windowGone = true;
        return false;
    }
    m_windowWidth = static_cast<int>(w);
    m_windowHeight = static_cast<int>(h);
    return true;
}

bool CXImageTarget::MakeSharedImage(Image* out, int width, int height) {
    std::unique_lock<std::mutex> extensions(CXErrorTrap::ExtensionLock());
    if (m_completionType < 0)
        m_completionType = XShmGetEventBase(m_display) + ShmCompletion;
    // The image keeps a pointer to its segment's record: it must stay where it is.
    XShmSegmentInfo& segment = out->segment;
    segment = XShmSegmentInfo{};
    XImage* image =
        XShmCreateImage(m_display, m_visual, m_depth, ZPixmap, nullptr, &segment, width, height);
    if (!image)
        return false;
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    void* address =
        segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address != reinterpret_cast<void*>(-1)) {
        segment.shmaddr = image->data = static_cast<char*>(address);
        segment.readOnly = False;
        CXErrorTrap::TakeError(m_display);
        const Bool attached = XShmAttach(m_display, &segment);
        XSync(m_display, False);
        extensions.unlock();
        const bool failed = !attached || CXErrorTrap::TakeError(m_display) != 0;
        shmctl(segment.shmid, IPC_RMID, nullptr);  // freed once both sides detach
        if (!failed) {
            out->image = image;
            out->busy = false;
            return true;
        }
        shmdt(address);
    } else if (segment.shmid >= 0) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
    }
    image->data = nullptr;
    XDestroyImage(image);
    segment = XShmSegmentInfo{};
    return false;
}

bool CXImageTarget::Resize(int width, int height, bool allowShm) {
    if (!m_display || !m_window || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    ReadEvents();
    if (m_windowGone) {
        DropImages();
        return false;
    }
    if (m_imageCount == 0 || width != m_width || height != m_height || (m_shm && !allowShm)) {
        DropImages();
        if (allowShm) {
            bool available;
            {
                std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
                available = XShmQueryExtension(m_display);
            }
            m_shm = available;
            for (int i = 0; available && i < static_cast<int>(m_images.size()); ++i) {
                available = MakeSharedImage(&m_images[i], width, height);
                m_imageCount += available ? 1 : 0;
            }
            if (!available)
                DropImages();
        }
        if (m_imageCount == 0) {
            // XPutImage copies the pixels into the request, so one image serves every picture.
            // Xlib frees the pixels with free() when the image is destroyed.
            char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
            if (!data)
                return false;
            m_images[0].image =
                XCreateImage(m_display, m_visual, m_depth, ZPixmap, 0, data, width, height, 32, 0);
            if (!m_images[0].image) {
                std::free(data);
                return false;
            }
            m_imageCount = 1;
            m_shm = false;
        }
        m_current = 0;
        m_width = width;
        m_height = height;
    }
    // The server reports each image read with an event that has normally come long before;
    // when it has not, the server is two pictures behind and is waited for.
    if (m_images[m_current].busy && SyncAndTakeError() != 0) {
        DropImages();
        return false;
    }
    return true;
}

uint8_t* CXImageTarget::Pixels() const {
    const XImage* image = m_imageCount > 0 ? m_images[m_current].image : nullptr;
    return image ? reinterpret_cast<uint8_t*>(image->data) : nullptr;
}

int CXImageTarget::Stride() const {
    const XImage* image = m_imageCount > 0 ? m_images[m_current].image : nullptr;
    return image ? image->bytes_per_line : 0;
}

bool CXImageTarget::Put(int x, int y) {
    if (m_imageCount == 0 || !m_gc)
        return false;
    // An error of an earlier put (the window gone) shows here, the puts not being waited for.
    if (CXErrorTrap::TakeError(m_display) != 0) {
        DropImages();
        return false;
    }
    Image& image = m_images[m_current];
    if (m_shm) {
        std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
        XShmPutImage(m_display, m_window, m_gc, image.image, 0, 0, x, y, m_width, m_height, True);
        image.busy = true;
    } else {
        XPutImage(m_display, m_window, m_gc, image.image, 0, 0, x, y, m_width, m_height);
    }
    XFlush(m_display);
    m_current = (m_current + 1) % m_imageCount;
    return true;
}

bool CXImageTarget::WaitUntilShown() {
    return m_display && SyncAndTakeError() == 0;
}

void CXImageTarget::ReadEvents() {
    // A completion event is converted through the extension's records.
    std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
    ReadQueuedEvents();
}

void CXImageTarget::ReadQueuedEvents() {
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == m_window) {
            m_windowWidth = event.xconfigure.width;
            m_windowHeight = event.xconfigure.height;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == m_window) {
            m_windowGone = true;
        } else if (event.type == m_completionType) {
            const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
            for (Image& image : m_images)
                if (image.image && image.segment.shmseg == done.shmseg)
                    image.busy = false;
        }
    }
}

int CXImageTarget::SyncAndTakeError() {
    {
        std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
        XSync(m_display, False);
        ReadQueuedEvents();
    }
    // Every request sent before is carried out: the server has read every image put.
    for (Image& image : m_images)
        image.busy = false;
    return CXErrorTrap::TakeError(m_display);
}

void CXImageTarget::DropImages() {
    if (m_imageCount > 0 && m_shm) {
        std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
        for (int i = 0; i < m_imageCount; ++i)
            XShmDetach(m_display, &m_images[i].segment);
        XSync(m_display, False);
        ReadQueuedEvents();  // the completions of the images dropped
        for (int i = 0; i < m_imageCount; ++i) {
            shmdt(m_images[i].segment.shmaddr);
            m_images[i].image->data = nullptr;
        }
    }
    for (int i = 0; i < m_imageCount; ++i) {
        XDestroyImage(m_images[i].image);
        m_images[i] = Image{};
    }
    m_imageCount = 0;
    m_current = 0;
    m_shm = false;
    m_width = m_height = 0;
}
