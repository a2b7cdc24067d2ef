#pragma once

// Drives the windows of other processes through the X server of $DISPLAY: finds the viewable
// top-level windows a process shows (their _NET_WM_PID) and sends them keys and the window
// manager's close request. Header-only; a test program using it links X11.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace testsupport {

// The 32-bit items of `window`'s property `property` of type `type`, at most `most` of them;
// empty when the window has no such property.
inline std::vector<unsigned long> LongProperty(::Display* display, Window window, Atom property,
                                               Atom type, long most) {
    std::vector<unsigned long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actual, &format,
                           &items, &after, &data) == Success &&
        data && format == 32) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        values.assign(list, list + items);
    }
    if (data)
        XFree(data);
    return values;
}

class XWindowDriver {
public:
    XWindowDriver() : m_display(XOpenDisplay(nullptr)) {}
    // The X server of display `name` (":2") in place of $DISPLAY's.
    explicit XWindowDriver(const char* name) : m_display(XOpenDisplay(name)) {}
    ~XWindowDriver() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XWindowDriver(const XWindowDriver&) = delete;
    XWindowDriver& operator=(const XWindowDriver&) = delete;
    bool IsOpen() const { return m_display != nullptr; }
    // The connection, for the Xlib calls a test makes itself.
    ::Display* Connection() const { return m_display; }

    // The viewable top-level windows of process `pid`.
    std::vector<Window> WindowsOf(qint64 pid) {
        std::vector<Window> found;
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count))
            return found;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            const std::vector<unsigned long> owner =
                LongProperty(m_display, children[i], pidAtom, XA_CARDINAL, 1);
            if (owner.size() == 1 && static_cast<qint64>(owner.front()) == pid)
                found.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return found;
    }

    // A viewable window of the process that is not among `before` (the last such), 0 when
    // none: the window a key or a close request just brought up.
    Window NewWindowOf(qint64 pid, const std::vector<Window>& before) {
        Window added = 0;
        for (Window w : WindowsOf(pid)) {
            if (std::find(before.begin(), before.end(), w) == before.end())
                added = w;
        }
        return added;
    }

    long Area(Window window) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes))
            return 0;
        return static_cast<long>(attributes.width) * attributes.height;
    }

    // The largest viewable window of the process (the main window), 0 when none.
    Window MainWindowOf(qint64 pid) {
        Window best = 0;
        for (Window w : WindowsOf(pid)) {
            if (!best || Area(w) > Area(best))
                best = w;
        }
        return best;
    }

    void SendKey(Window window, KeySym symbol) {
        XKeyEvent key{};
        key.display = m_display;
        key.window = window;
        key.root = DefaultRootWindow(m_display);
        key.subwindow = 0;
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(m_display, symbol);
        key.type = KeyPress;
        XSendEvent(m_display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
        key.type = KeyRelease;
        XSendEvent(m_display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
        XFlush(m_display);
    }

    // What a window manager's close button sends.
    void SendClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

}  // namespace testsupport
