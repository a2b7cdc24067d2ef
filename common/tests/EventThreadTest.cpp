/*
 * Checks the locking, event and worker-thread classes. CAutoLock guards a CMutexLock that one
 * thread may take more than once, and other std::threads probe with TryLock whether it is still
 * held. CEvent is tried in manual- and auto-reset modes. CThreadBase runs either a procedure with
 * a user pointer or, given no procedure, the object's overridden Run. Workers either poll the
 * object's m_hStopEvent or ignore it. That shows how Stop, which signals that event and waits up
 * to a given time, reports workers that end and workers that do not.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "AutoLock.h"
#include "Event.h"
#include "ThreadBase.h"

// Both a null lock and the default constructor give a guard holding nothing; the test passes as
// long as creating and destroying them does not fail.
TEST(AutoLock, NullLockIsNeitherTakenNorReleased) {
    CAutoLock nothing(nullptr);
    CAutoLock alsoNothing;
    SUCCEED();
}

// Held by this thread, the lock may be taken again, so whether it is held is checked from another
// thread.
TEST(AutoLock, SameThreadMayTakeTheLockTwice) {
    CMutexLock lock;
    CAutoLock outer(&lock);
    {
        CAutoLock inner(&lock);
        // Another thread must not get in while this one holds it.
        std::atomic<bool> got{true};
        std::thread other([&] {
            // If the probe wrongly gets the lock, it gives it back at once so the outer scope's
            // count is not left raised.
            got = lock.TryLock();
            if (got)
                lock.Unlock();
        });
        other.join();
        EXPECT_FALSE(got.load());
    }
    // The inner guard has released once; the outer hold must still keep other threads out.
    std::atomic<bool> got{true};
    std::thread other([&] {
        got = lock.TryLock();
        if (got)
            lock.Unlock();
    });
    other.join();
    EXPECT_FALSE(got.load()) << "still held once by the outer scope";
}

TEST(Event, ManualResetStaysSetAutoResetReleasesOne) {
    CEvent manual(true, false);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    // After Reset, a 10 ms wait times out and returns false.
    EXPECT_FALSE(manual.Wait(10));

    CEvent autoReset(false, true);
    // The event starts set; the first wait consumes that state, so the second finds it clear.
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(0));
}

TEST(Event, WaitWakesWhenSetFromAnotherThread) {
    CEvent e;
    std::thread t([&] {
        // The delay makes it likely that the main thread is already blocked in Wait when Set
        // arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    EXPECT_TRUE(e.Wait(kInfinite));
    t.join();
}

namespace {
// Polls the thread object's stop event every 10 ms and returns 7, which becomes the exit code.
uint32_t WaitForStop(void* user) {
    auto* thread = static_cast<CThreadBase*>(user);
    while (!thread->m_hStopEvent.Wait(10)) {
    }
    return 7;
}

// Pays no attention to the stop event and returns only once the test sets the release event.
uint32_t IgnoreStop(void* user) {
    auto* release = static_cast<CEvent*>(user);
    release->Wait(kInfinite);
    return 3;
}

class Counting : public CThreadBase {
public:
    std::atomic<int> runs{0};
    uint32_t Run() override {
        ++runs;
        return 42;
    }
};
}  // namespace

TEST(ThreadBase, StopWithoutStartReturnsZeroAndLeavesEventAlone) {
    CThreadBase t;
    // Stop on an object that never started returns 0 and does not signal the stop event.
    EXPECT_EQ(t.Stop(kInfinite), 0);
    EXPECT_FALSE(t.m_hStopEvent.IsSet());
}

TEST(ThreadBase, SecondStartFailsAndFirstKeepsRunning) {
    CThreadBase t;
    ASSERT_EQ(t.Start(WaitForStop, &t), 1);
    uint32_t id = t.GetThreadId();
    EXPECT_NE(id, 0u);
    // A second Start while a worker runs returns 0 and leaves that worker and its identifier in
    // place.
    EXPECT_EQ(t.Start(WaitForStop, &t), 0);
    EXPECT_EQ(t.GetThreadId(), id);
    EXPECT_FALSE(t.HasEnded());
    EXPECT_EQ(t.Stop(kInfinite), 1);
    EXPECT_EQ(t.GetExitCode(), 7u);
    EXPECT_EQ(t.GetThreadId(), 0u);
    EXPECT_TRUE(t.m_hStopEvent.IsSet()) << "stays signalled until the next start";
}

TEST(ThreadBase, RestartResetsStopEventAndGetsNewIdentifier) {
    CThreadBase t;
    ASSERT_EQ(t.Start(WaitForStop, &t), 1);
    uint32_t first = t.GetThreadId();
    t.Stop(kInfinite);
    // Start must reset the stop event left set by the last Stop; otherwise WaitForStop would
    // return at once and HasEnded would be true 30 ms later.
    ASSERT_EQ(t.Start(WaitForStop, &t), 1);
    EXPECT_NE(t.GetThreadId(), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(t.HasEnded()) << "the new worker must not see the old stop request";
    t.Stop(kInfinite);
}

TEST(ThreadBase, NullProcedureRunsDerivedRun) {
    Counting t;
    // With no procedure, the worker runs Run, and Run's 42 becomes the exit code.
    ASSERT_EQ(t.Start(nullptr, nullptr), 1);
    t.Stop(kInfinite);
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_EQ(t.GetExitCode(), 42u);
}

namespace {
uint32_t ReadOwnName(void* user) {
    auto* name = static_cast<std::array<char, 16>*>(user);
    pthread_getname_np(pthread_self(), name->data(), name->size());
    return 0;
}
}  // namespace

TEST(ThreadBase, WorkerCarriesItsNameCutToWhatTheSystemKeeps) {
    CThreadBase t;
    std::array<char, 16> name{};
    t.SetName("channel 12 of a long recording");
    ASSERT_EQ(t.Start(ReadOwnName, &name), 1);
    t.Stop(kInfinite);
    // Linux keeps at most 15 characters of a thread name plus its terminating NUL, so the given
    // name keeps its first 15: "channel 12 of a".
    EXPECT_STREQ(name.data(), "channel 12 of a");
}

TEST(ThreadBase, WorkerThatIgnoresStopIsLeftAfterTimeout) {
    static CEvent release;  // outlives the detached worker
    // The event is static, so a repeated run of the test could find it still set; Reset starts it
    // clear.
    release.Reset();
    CThreadBase t;
    ASSERT_EQ(t.Start(IgnoreStop, &release), 1);
    // Stop gives up after 50 ms, still returns 1, sets the exit code to 0xFFFFFFFF and marks the
    // object as not started.
    EXPECT_EQ(t.Stop(50), 1);
    EXPECT_EQ(t.GetExitCode(), 0xFFFFFFFFu);
    EXPECT_FALSE(t.IsStarted());
    // Lets the abandoned worker return, since it never looks at the stop event.
    release.Set();
    // The object can start a new worker at once.
    ASSERT_EQ(t.Start(WaitForStop, &t), 1);
    t.Stop(kInfinite);
}
