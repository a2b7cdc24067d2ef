// The mount-table watcher: a bind mount made and removed in a private mount namespace of the
// test's own reaches the handler as an arrival and a removal.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "DlgFileType.h"
#include "MountWatcher.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"

namespace {

// Delivers events until the handler saw `count` events or 20 s passed.
bool WaitForEvents(const std::vector<uint32_t>& events, size_t count) {
    QElapsedTimer clock;
    clock.start();
    while (events.size() < count && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return events.size() >= count;
}

TEST(MountWatcher, ABindMountComesAndGoes) {
    // The namespace is this test program's own: nothing outside sees the mounts.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "needs the right to make a mount namespace (root)";
    testsupport::TempDir source;
    testsupport::TempDir target;
    // The main dialog passes each change on to the file panel's strip.
    testsupport::ScopedXdgHome home;
    CDlgFileType strip;
    strip.SetDriveSource([] { return std::vector<LocalDrive>{}; });
    strip.Initialize();
    std::vector<uint32_t> events;
    CMountWatcher watcher([&](uint32_t event) {
        events.push_back(event);
        strip.OnDeviceChange(event, &event);
    });
    ASSERT_TRUE(watcher.IsWatching());

    ASSERT_EQ(mount(source.path().c_str(), target.path().c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_TRUE(WaitForEvents(events, 1));
    EXPECT_EQ(events, (std::vector<uint32_t>{CMountWatcher::kArrival}));
    EXPECT_TRUE(strip.IsDriveTimerActive());

    ASSERT_EQ(umount2(target.path().c_str(), MNT_DETACH), 0);
    ASSERT_TRUE(WaitForEvents(events, 2));
    EXPECT_EQ(events,
              (std::vector<uint32_t>{CMountWatcher::kArrival, CMountWatcher::kRemoveComplete}));
    CSetting::Release();
}

TEST(MountWatcher, ATableWithoutChangesReportsNothing) {
    std::vector<uint32_t> events;
    CMountWatcher watcher([&](uint32_t event) { events.push_back(event); });
    ASSERT_TRUE(watcher.IsWatching());
    watcher.CheckTable();
    EXPECT_TRUE(events.empty());
}

TEST(MountWatcher, EntriesAreTheTablesLines) {
    const auto entries = CMountWatcher::ParseTable(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n\n"
        "2 1 0:5 / /proc rw - proc proc rw\n");
    EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
