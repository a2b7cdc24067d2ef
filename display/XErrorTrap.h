#pragma once

#include <X11/Xlib.h>

#include <mutex>

// Records X errors on the library's own connections instead of letting Xlib end the
// process (a window destroyed while a thread draws into it gives an error result, not an
// exit). Errors on other connections go to the handler that was installed before.
class CXErrorTrap {
public:
    // Opens a connection to $DISPLAY watched by the trap; null when none can be opened.
    static Display* OpenDisplay();
    static void CloseDisplay(Display* display);
    // Sends what is pending, waits for the replies and returns the first error code seen on
    // the connection since the last call (0 when none), clearing it.
    static int SyncAndTakeError(Display* display);
    // As above without the round trip.
    static int TakeError(Display* display);
    // libXext keeps the extension records of all connections in one list per extension and
    // reads it without a lock, so two threads using the shared-memory extension (or closing
    // connections) at once corrupt it. Every such call of the library holds this lock.
    static std::mutex& ExtensionLock();
};
