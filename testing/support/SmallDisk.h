#pragma once

// A small file system of a test's own (a tmpfs) at a folder: a disk that is full, nearly full
// or read-only for a program that writes there. Mounting needs a mount namespace the test may
// change (one it made with unshare(CLONE_NEWNS) as root, before any thread started); where
// none can be made, Ready() is false and the test skips what needs it. Unmounted when the
// object goes.

#include <cstddef>
#include <string>

namespace testsupport {

class SmallDisk {
public:
    struct Options {
        size_t size = 256 * 1024;  // the file system's size in bytes
        size_t room = 0;           // left free once filled: 0 takes not one more byte
        bool readOnly = false;     // mounted read-only and left empty: nothing can be made in it
    };

    // `folder` is made when missing; a folder "target" inside it is where programs write.
    SmallDisk(const std::string& folder, Options options);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounted, filled to the room asked for, and read-only when asked.
    bool Ready() const { return m_ready; }
    // The folder programs write to, with its trailing '/'.
    std::string Target() const { return m_folder + "/target/"; }

private:
    std::string m_folder;
    bool m_mounted = false;
    bool m_ready = false;
};

}  // namespace testsupport
