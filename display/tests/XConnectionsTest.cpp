// Connections of the library opened, used and closed on several threads at once, as the
// engine's channel threads do with their draw windows.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// After gtest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "XErrorTrap.h"

TEST(XConnections, OpenedAndClosedOnManyThreadsAtOnce) {
    Display* probe = CXErrorTrap::OpenDisplay();
    if (!probe)
        GTEST_SKIP() << "no X display";
    CXErrorTrap::CloseDisplay(probe);
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&opened] {
            for (int i = 0; i < 25; ++i) {
                Display* display = CXErrorTrap::OpenDisplay();
                if (!display)
                    continue;
                // The shared-memory extension keeps a record per connection in a list that
                // all connections share: the library's calls into it take its lock.
                {
                    std::lock_guard<std::mutex> lock(CXErrorTrap::ExtensionLock());
                    XShmQueryExtension(display);
                }
                CXErrorTrap::SyncAndTakeError(display);
                CXErrorTrap::CloseDisplay(display);
                opened.fetch_add(1);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(opened.load(), 200);
}
