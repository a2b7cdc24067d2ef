/*
 * Tests CGPSDataSeparation, which hands out a recording's non-video contents through callbacks on
 * its own thread. Each test follows the same call order: Open, set the frame and message
 * callbacks, Start, wait for the single message sent when the run ends, then Stop or Close. In the
 * frames, type 2 carries audio bytes and type 3 carries one GpsTextRecord. Sink stores both
 * streams under one mutex. Sink can also park the separation thread inside a frame callback, so a
 * test can stop or close the separation while it is mid-run.
 */
#include "GPSDataSeparation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ByteReader.h"
#include "ConvertFixture.h"
#include "GpsTextRecord.h"

namespace {

using convtest::kAspenKey;
using testsupport::TempDir;

// What a separation handed out, in order, and a way to wait for its end message.
class Sink {
public:
    // Copies the bytes into the Sink and joins the two 32-bit time halves into one value (high 1,
    // low 5 gives 4294967301). When holding, it sets m_holding and then waits on the condition
    // variable, which releases the mutex. The separation thread stays inside this callback until
    // Release clears m_hold.
    static void OnFrame(int type, const uint8_t* data, int32_t length, uint32_t timeLow,
                        uint32_t timeHigh, void* user) {
        auto* self = static_cast<Sink*>(user);
        std::unique_lock<std::mutex> lock(self->m_mutex);
        self->m_frames.push_back(Frame{type, std::vector<uint8_t>(data, data + length),
                                       (static_cast<uint64_t>(timeHigh) << 32) | timeLow});
        if (self->m_hold) {
            self->m_holding = true;
            self->m_changed.notify_all();
            self->m_changed.wait(lock, [self] { return !self->m_hold; });
        }
    }
    static void OnMessage(int message, int parameter, void* user) {
        auto* self = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_messages.emplace_back(message, parameter);
        self->m_changed.notify_all();
    }
    // Waits up to one minute for any message and returns false on timeout, which every caller
    // asserts against.
    bool WaitForMessage() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1),
                                  [this] { return !m_messages.empty(); });
    }
    // The next frame callback waits until Release.
    void Hold() { m_hold = true; }
    bool WaitHolding() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_holding; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }

    struct Frame {
        int type;
        std::vector<uint8_t> data;
        uint64_t time;
    };
    // The tests read these vectors without the lock, after Stop or Close has ended the
    // separation's thread.
    std::vector<Frame> m_frames;
    std::vector<std::pair<int, int>> m_messages;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_holding = false;
};

class SeparationTest : public testing::Test {
protected:
    void SetUp() override {
        if (!convtest::LoadPlugins())
            GTEST_SKIP() << "the AVI-family plug-in is not built";
    }
    TempDir m_dir;
};

// Five route entries yield five text records, matched to fixes() in delivery order. A valid
// entry's sentence begins with its time; for example, 12:03:05 gives "$GPRMC,120305,A,". An entry
// without a position gives an empty sentence. Each of the 10 G-sensor slots holds 1024 at byte 8
// and the scaled x sample at byte 10.
TEST_F(SeparationTest, HandsOutEveryBlockAsTextAndEveryAudioFrameThenEnds) {
    convtest::Recording r = convtest::MakeRecording(5);
    // Fixes 2 and 3 without a position: their records keep the G-sensor values only.
    RouteSpec route;
    route.durationMs = 5000;
    route.noFixFrom = 2;
    route.noFixCount = 2;
    r.route = std::make_shared<GpsRoute>(route);
    r.rec.route = r.route.get();
    const std::string path = convtest::WriteRecording(m_dir, "ch01.avi", r);
    // Compared again after Close to show that separation leaves the file's bytes unchanged.
    const uint64_t digest = testsupport::FileDigest(path);

    CGPSDataSeparation sep;
    ASSERT_EQ(sep.Open(kAspenKey, path.c_str(), 0, nullptr), 0);
    Sink sink;
    sep.SetFrameCallBack(&sink, &Sink::OnFrame);
    sep.SetMsgCallBack(&sink, &Sink::OnMessage);
    ASSERT_EQ(sep.Start(), 0);
    ASSERT_TRUE(sink.WaitForMessage());
    sep.Stop();
    // Exactly one message, {1, 0}, and it arrives only after every frame has been delivered.
    EXPECT_EQ(sink.m_messages, (std::vector<std::pair<int, int>>{{1, 0}}));

    int texts = 0;
    uint64_t audioBytes = 0;
    uint64_t lastTime = 0;
    for (const Sink::Frame& f : sink.m_frames) {
        EXPECT_GE(f.time, lastTime);  // file order
        lastTime = f.time;
        if (f.type == 2) {
            audioBytes += f.data.size();
            continue;
        }
        ASSERT_EQ(f.type, 3);
        ASSERT_EQ(f.data.size(), sizeof(GpsTextRecord));
        const auto* rec = reinterpret_cast<const GpsTextRecord*>(f.data.data());
        const GpsFix& fix = r.route->fixes()[texts];
        EXPECT_EQ(f.time, static_cast<uint64_t>(fix.offsetUs));
        if (fix.valid) {
            char time[32];
            std::snprintf(time, sizeof time, "$GPRMC,%02d%02d%02d,A,", fix.time.wHour,
                          fix.time.wMinute, fix.time.wSecond);
            EXPECT_EQ(std::string(rec->sentence).compare(0, std::strlen(time), time), 0)
                << rec->sentence;
        } else {
            EXPECT_EQ(rec->sentence[0], 0) << texts;
        }
        const std::vector<GSensorSample> samples = r.route->GSensorOfFix(texts);
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(LoadLE16(rec->gsensor[k] + 8), 1024) << texts << " " << k;
            EXPECT_EQ(static_cast<int16_t>(LoadLE16(rec->gsensor[k] + 10)),
                      GSensorSample::Scaled(samples[k].x, 1024));
        }
        EXPECT_EQ(std::memcmp(rec->marker, "text end", 8), 0);
        ++texts;
    }
    EXPECT_EQ(texts, 5);
    // 5 × 8000 × 2 = 80000 bytes, which is all the fixture's audio for five seconds.
    EXPECT_EQ(audioBytes, 5u * 8000 * 2);
    sep.Close();
    EXPECT_EQ(testsupport::FileDigest(path), digest);
}

TEST_F(SeparationTest, WithoutBlocksOnlyAudioThenTheEnd) {
    convtest::Recording r = convtest::MakeRecording(2);
    r.rec.route = nullptr;
    const std::string path = convtest::WriteRecording(m_dir, "ch01.avi", r);
    CGPSDataSeparation sep;
    ASSERT_EQ(sep.Open(kAspenKey, path.c_str(), 0, nullptr), 0);
    Sink sink;
    sep.SetFrameCallBack(&sink, &Sink::OnFrame);
    sep.SetMsgCallBack(&sink, &Sink::OnMessage);
    ASSERT_EQ(sep.Start(), 0);
    // A second Start while the first run is active returns 1 and starts nothing.
    EXPECT_EQ(sep.Start(), 1);  // already running (or ended and not yet stopped)
    ASSERT_TRUE(sink.WaitForMessage());
    sep.Stop();
    ASSERT_FALSE(sink.m_frames.empty());
    for (const Sink::Frame& f : sink.m_frames)
        EXPECT_EQ(f.type, 2);
    EXPECT_EQ(sink.m_messages.size(), 1u);
}

TEST_F(SeparationTest, StopOrCloseBeforeTheEndSendsNoMessage) {
    const std::string path =
        convtest::WriteRecording(m_dir, "ch01.avi", convtest::MakeRecording(4));
    // Runs the same scenario twice: ending with Stop, then ending with Close.
    for (bool closeIt : {false, true}) {
        SCOPED_TRACE(closeIt ? "close" : "stop");
        CGPSDataSeparation sep;
        ASSERT_EQ(sep.Open(kAspenKey, path.c_str(), 0, nullptr), 0);
        Sink sink;
        sink.Hold();
        sep.SetFrameCallBack(&sink, &Sink::OnFrame);
        sep.SetMsgCallBack(&sink, &Sink::OnMessage);
        ASSERT_EQ(sep.Start(), 0);
        // Continues only once the separation thread is parked inside the first frame callback.
        ASSERT_TRUE(sink.WaitHolding());
        // Close stops a running separation before it releases the reader.
        std::thread stopper([&] { closeIt ? sep.Close() : sep.Stop(); });
        // Spins until the stopper has set the stop request, so Release lets the thread see the
        // request before it can reach the end and send its message.
        while (!sep.IsStopRequested())
            std::this_thread::yield();
        sink.Release();
        stopper.join();
        EXPECT_FALSE(sep.IsRunning());
        EXPECT_TRUE(sink.m_messages.empty());
        // Holding the first frame keeps the run well short of the recording's full frame count.
        EXPECT_LT(sink.m_frames.size(), 10u);
    }
}

// A missing file and a junk file opened with a password both fail with a nonzero code. Start after
// either failure returns 1.
TEST_F(SeparationTest, OpenFailuresGiveTheCode) {
    CGPSDataSeparation sep;
    EXPECT_NE(sep.Open(kAspenKey, m_dir.file("missing.avi").c_str(), 0, nullptr), 0);
    EXPECT_EQ(sep.Start(), 1);  // nothing open
    const std::string junk = m_dir.file("junk.avi");
    testsupport::WriteFileBytes(junk, std::vector<uint8_t>(3000, 0xFF));
    PasswordEntry password{};
    std::strcpy(password.password, "secret");
    EXPECT_NE(sep.Open(kAspenKey, junk.c_str(), 0, &password), 0);
    EXPECT_EQ(sep.Start(), 1);
}

}  // namespace
