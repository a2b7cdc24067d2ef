#include "XImageTarget.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include "XErrorTrap.h"

CXImageTarget::CXImageTarget() = default;

CXImageTarget::~CXImageTarget() {
    DropImage();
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
    DropImage();
    if (m_gc) {
        XFreeGC(m_display, m_gc);
        m_gc = nullptr;
    }
    m_window = 0;
    XWindowAttributes attributes;
    CXErrorTrap::TakeError(m_display);
    const Status ok = XGetWindowAttributes(m_display, window, &attributes);
    if (!ok || CXErrorTrap::SyncAndTakeError(m_display) != 0)
        return false;
    Visual* visual = attributes.visual;
    if (!visual || visual->c_class != TrueColor ||
        (attributes.depth != 24 && attributes.depth != 32) || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    m_gc = XCreateGC(m_display, window, 0, nullptr);
    if (CXErrorTrap::SyncAndTakeError(m_display) != 0) {
        if (m_gc)
            XFreeGC(m_display, m_gc);
        m_gc = nullptr;
        return false;
    }
    m_window = window;
    m_visual = visual;
    m_depth = attributes.depth;
    return true;
}

bool CXImageTarget::GetWindowSize(int* width, int* height) {
    if (!m_display || !m_window)
        return false;
    // One request: the geometry alone (the attributes would take two).
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    CXErrorTrap::TakeError(m_display);
    const Status ok = XGetGeometry(m_display, m_window, &root, &x, &y, &w, &h, &border, &depth);
    if (!ok || CXErrorTrap::TakeError(m_display) != 0)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool CXImageTarget::Resize(int width, int height, bool allowShm) {
    if (!m_display || !m_window || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    if (m_image && width == m_width && height == m_height && (allowShm || !m_shm))
        return true;
    DropImage();
    std::unique_lock<std::mutex> extensions(CXErrorTrap::ExtensionLock());
    if (allowShm && XShmQueryExtension(m_display)) {
        XImage* image = XShmCreateImage(m_display, m_visual, m_depth, ZPixmap, nullptr, &m_segment,
                                        width, height);
        if (image) {
            m_segment.shmid = shmget(
                IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
            void* address = m_segment.shmid >= 0 ? shmat(m_segment.shmid, nullptr, 0)
                                                 : reinterpret_cast<void*>(-1);
            if (address != reinterpret_cast<void*>(-1)) {
                m_segment.shmaddr = image->data = static_cast<char*>(address);
                m_segment.readOnly = False;
                CXErrorTrap::TakeError(m_display);
                const Bool attached = XShmAttach(m_display, &m_segment);
                extensions.unlock();
                const bool failed = !attached || CXErrorTrap::SyncAndTakeError(m_display) != 0;
                shmctl(m_segment.shmid, IPC_RMID, nullptr);  // freed once both sides detach
                if (!failed) {
                    m_image = image;
                    m_shm = true;
                    m_width = width;
                    m_height = height;
                    return true;
                }
                shmdt(address);
            } else if (m_segment.shmid >= 0) {
                shmctl(m_segment.shmid, IPC_RMID, nullptr);
            }
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    if (extensions.owns_lock())
        extensions.unlock();
    // Xlib frees the pixels with free() when the image is destroyed.
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!data)
        return false;
    m_image = XCreateImage(m_display, m_visual, m_depth, ZPixmap, 0, data, width, height, 32, 0);
    if (!m_image) {
        std::free(data);
        return false;
    }
    m_shm = false;
    m_width = width;
    m_height = height;
    return true;
}

uint8_t* CXImageTarget::Pixels() const {
    return m_image ? reinterpret_cast<uint8_t*>(m_image->data) : nullptr;
}

int CXImageTarget::Stride() const {
    return m_image ? m_image->bytes_per_line : 0;
}

bool CXImageTarget::Put(int x, int y) {
    if (!m_image || !m_gc)
        return false;
    CXErrorTrap::TakeError(m_display);
    if (m_shm) {
        std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
        XShmPutImage(m_display, m_window, m_gc, m_image, 0, 0, x, y, m_width, m_height, False);
    } else
        XPutImage(m_display, m_window, m_gc, m_image, 0, 0, x, y, m_width, m_height);
    // The shared image is reused at once: wait until the server has read it.
    if (CXErrorTrap::SyncAndTakeError(m_display) != 0) {
        DropImage();
        return false;
    }
    return true;
}

void CXImageTarget::DropImage() {
    if (!m_image)
        return;
    if (m_shm) {
        {
            std::lock_guard<std::mutex> extensions(CXErrorTrap::ExtensionLock());
            XShmDetach(m_display, &m_segment);
        }
        XSync(m_display, False);
        shmdt(m_segment.shmaddr);
        m_image->data = nullptr;
    }
    XDestroyImage(m_image);
    m_image = nullptr;
    m_shm = false;
    m_width = m_height = 0;
}
