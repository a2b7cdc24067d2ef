/*
 * Exercises CGpsExportTask's Stop when its worker thread is stuck, either in a plug-in read or
 * inside the frame callback, and checks what the worker does once it is freed. The suite loads the
 * plug-ins once, writes recordings for the script plug-in through scriptrec, and opens a task on
 * one file as channel 0. Sink collects the frame and end callbacks under one mutex and can park
 * the frame callback on its condition variable until Release. The static DetachedThreads count
 * shows whether a stopped task left a worker behind, and WaitNoDetachedThreads waits for it to
 * reach zero before a test ends.
 */
#include "GpsExportTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "AVFileMgr.h"
#include "ScriptRecording.h"
#include "TestSupport.h"
#include "TrackoutLibrary.h"

namespace {

using testsupport::TempDir;

// Plug-in key given to Open, so the task reads the files with the script plug-in and no other.
constexpr char kScriptKey[] = "libsorvat_kvscript.so";

// What the task's callbacks delivered; a frame callback can be made to wait inside.
class Sink {
public:
    // Counts the frame and, while Hold is set, keeps the task's worker inside this callback: the
    // wait releases the mutex, so Release, Frames and WaitHolding can still run while the worker
    // is parked.
    static void OnFrame(int32_t, const FrameInfoBlock*, int32_t, uint64_t, void* user) {
        auto* self = static_cast<Sink*>(user);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        ++self->m_frames;
        self->m_changed.notify_all();
        if (self->m_hold) {
            self->m_holding = true;
            self->m_changed.notify_all();
            self->m_changed.wait(lock, [self] { return !self->m_hold; });
            self->m_holding = false;
        }
    }
    // Counts end callbacks; every test here expects none after a stop.
    static void OnEnd(int32_t, void* user) {
        auto* self = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        ++self->m_ends;
        self->m_changed.notify_all();
    }
    // Only frames that arrive after this call are held, so tests call it before Start to catch the
    // first frame.
    void Hold() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    // Gives up after 30 s and returns false, so the calling assertion fails instead of the test
    // hanging.
    bool WaitFrames(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30),
                                  [&] { return m_frames >= count; });
    }
    bool WaitHolding() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_holding; });
    }
    int Frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    int Ends() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ends;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_frames = 0;
    int m_ends = 0;
    bool m_hold = false;
    bool m_holding = false;
};

class GpsExportTaskTest : public testing::Test {
protected:
    // Runs once for the suite; an empty layout folder stops setup before any plug-in is loaded.
    static void SetUpTestSuite() {
        const std::string& folder = trackouttest::LayoutFolder();
        ASSERT_FALSE(folder.empty());
        CAVFileMgr::GetInstance()->LoadPlugins(folder);
    }

    // A recording with `before` blocks, a read that stalls until released, then 10 more.
    std::string WriteStalling(int before) {
        scriptrec::ScriptRecording rec;
        for (int i = 0; i < before + 10; ++i) {
            // Only block `before` carries kStall. With before = 3, blocks 0 to 2 are read at once
            // and the fourth read waits for "stall.kvs.release". Longitude grows by 0.001 per
            // block, so no two blocks are equal.
            rec.AddBlock(i * 100, scriptrec::GpsBlock(scriptrec::Fix(10 + i * 0.001, 20)),
                         i == before ? uint32_t{scriptrec::kStall} : 0u);
        }
        const std::string path = m_dir.file("stall.kvs");
        EXPECT_TRUE(scriptrec::Write(path, rec));
        return path;
    }

    // Twenty blocks, a tenth of a second apart.
    std::string WriteBlocks(const std::string& name) {
        scriptrec::ScriptRecording rec;
        for (int i = 0; i < 20; ++i)
            rec.AddBlock(i * 100, scriptrec::GpsBlock(scriptrec::Fix(10, 20)));
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(scriptrec::Write(path, rec));
        return path;
    }

    std::shared_ptr<CGpsExportTask> Open(const std::string& path) {
        // The path row is zeroed and strncpy copies at most size - 1 bytes, so the path stays
        // terminated even when it is truncated.
        char paths[1][GPSEXPORT_PATH_SIZE] = {};
        std::strncpy(paths[0], path.c_str(), GPSEXPORT_PATH_SIZE - 1);
        const int32_t channel = 0;
        auto task = std::make_shared<CGpsExportTask>();
        EXPECT_EQ(task->Open(kScriptKey, paths, &channel, 1), 0);
        // Callbacks go in after Open, with the fixture's Sink as the user pointer, so the Sink
        // must outlive the task.
        task->SetFrameCallBack(&m_sink, &Sink::OnFrame);
        task->SetEndCallBack(&m_sink, &Sink::OnEnd);
        return task;
    }

    static bool WaitNoDetachedThreads() {
        // Polls at most 3000 times at 10 ms, which is about 30 s.
        for (int i = 0; i < 3000 && CGpsExportTask::DetachedThreads() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CGpsExportTask::DetachedThreads() == 0;
    }

    TempDir m_dir;
    Sink m_sink;
};

// A plug-in read that never returns: the stop returns after its wait, and the thread, once
// the read comes back, makes no further call.
TEST_F(GpsExportTaskTest, StopLeavesAStalledReadAndCutsItOff) {
    const std::string path = WriteStalling(3);
    auto task = Open(path);
    ASSERT_EQ(task->Start(0, 60000), 0);
    // Three frames are blocks 0 to 2; the 50 ms pause lets the worker enter the stalled fourth
    // read before Stop gives up after 100 ms and leaves one detached thread.
    ASSERT_TRUE(m_sink.WaitFrames(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(task->Stop(100), 0);
    EXPECT_EQ(CGpsExportTask::DetachedThreads(), 1);
    task->Close(100);
    task.reset();
    // Creating the release file lets the stalled read return after the task is gone; the frame
    // count must stay at 3 and no end may come.
    ASSERT_TRUE(testsupport::WriteFileText(path + ".release", ""));
    EXPECT_TRUE(WaitNoDetachedThreads());
    EXPECT_EQ(m_sink.Frames(), 3);
    EXPECT_EQ(m_sink.Ends(), 0);
}

// A callback that does not return: the stop says so, and none follows it.
TEST_F(GpsExportTaskTest, StopReportsACallbackThatStillRuns) {
    const std::string path = WriteBlocks("hold.kvs");
    auto task = Open(path);
    m_sink.Hold();
    ASSERT_EQ(task->Start(0, 60000), 0);
    // The worker now sits in the first frame callback, so Stop(100) is expected to report 1, and
    // after Release exactly one frame was delivered.
    ASSERT_TRUE(m_sink.WaitHolding());
    EXPECT_EQ(task->Stop(100), 1);
    m_sink.Release();
    EXPECT_TRUE(WaitNoDetachedThreads());
    EXPECT_EQ(m_sink.Frames(), 1);
    EXPECT_EQ(m_sink.Ends(), 0);
}

// A callback that returns within the wait: the stop waits for it and reports a clean end.
TEST_F(GpsExportTaskTest, StopWaitsForTheRunningCallback) {
    const std::string path = WriteBlocks("short.kvs");
    auto task = Open(path);
    m_sink.Hold();
    ASSERT_EQ(task->Start(0, 60000), 0);
    ASSERT_TRUE(m_sink.WaitHolding());
    // Release comes after 200 ms, well inside Stop's 5000 ms wait, so Stop returns 0. The frame
    // count taken right after Stop is compared again 100 ms later to show no frame followed.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_sink.Release();
    });
    EXPECT_EQ(task->Stop(5000), 0);
    const int frames = m_sink.Frames();
    releaser.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m_sink.Frames(), frames);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(CGpsExportTask::DetachedThreads(), 0);
    EXPECT_EQ(m_sink.Ends(), 0);
}

}  // namespace
