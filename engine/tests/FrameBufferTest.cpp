/*
 * Tests CFrameBuffer, a ring of frames limited both by a frame count and by a byte area, both set
 * by Create. Push copies a header and its payload in; Pop hands frames back oldest first, with the
 * payload of a frame allowed to wrap across the end of the byte area. Payloads are computed from
 * each frame's time, so a mix-up or a torn copy shows when the frame is checked on the way out.
 * The tests cover the count and byte limits, refused oversize frames, a long mixed run checked
 * against a deque model, the drop and resize calls, and one producer thread running against one
 * consumer thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <ostream>
#include <thread>
#include <vector>

#include "FrameBuffer.h"

namespace {

// Frame bytes derived from the frame's time, so any mix-up shows.
std::vector<uint8_t> Payload(uint64_t time, uint32_t length) {
    std::vector<uint8_t> data(length);
    for (uint32_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(time * 31 + i * 7);
    return data;
}

int PushFrame(CFrameBuffer& ring, int32_t type, uint64_t time, uint32_t length) {
    FrameHeader h;
    h.type = type;
    h.time = time;
    h.length = length;
    auto data = Payload(time, length);
    return ring.Push(h, data.data());
}

std::vector<uint64_t> DrainTimes(CFrameBuffer& ring) {
    std::vector<uint64_t> times;
    FrameHeader h;
    // 64 KiB, more than any frame these tests push.
    std::vector<uint8_t> buf(1 << 16);
    while (ring.Pop(&h, buf.data())) {
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + h.length),
                  Payload(h.time, h.length));
        times.push_back(h.time);
    }
    return times;
}

TEST(FrameBuffer, FrameCapacityLimitsPushesEvenWithBytesFree) {
    CFrameBuffer ring;
    ring.Create(300, 1536000);
    // 300 frames of 10 bytes use 3000 of 1536000 bytes, so the frame count, not the byte area,
    // fills the ring.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(PushFrame(ring, 1, i, 10), 1) << i;
    EXPECT_EQ(ring.IsFull(), 1);
    EXPECT_EQ(PushFrame(ring, 1, 300, 10), 0);
    EXPECT_EQ(ring.Count(), 300);
    EXPECT_EQ(ring.FreeBytes(), 1536000 - 3000);
    // One slot more than the 300 frames asked for.
    EXPECT_EQ(ring.SlotCount(), 301);
}

struct OversizeCase {
    const char* name;
    uint32_t held;    // bytes pushed first
    uint32_t length;  // the frame that must be refused
};

void PrintTo(const OversizeCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameBufferOversize : public ::testing::TestWithParam<OversizeCase> {};

TEST_P(FrameBufferOversize, RefusedWithoutDroppingAnything) {
    const auto& c = GetParam();
    CFrameBuffer ring;
    ring.Create(10, 1000);
    // Frames pushed first must survive the refused push unchanged.
    if (c.held) {
        ASSERT_EQ(PushFrame(ring, 2, 1, c.held), 1);
    }
    FrameHeader h;
    h.type = 2;
    h.time = 99;
    h.length = c.length;
    // Push sees only the header's length and this 16-byte buffer, so the length alone has to cause
    // the refusal.
    std::vector<uint8_t> small(16, 0xAB);  // far shorter than the claimed length
    EXPECT_EQ(ring.Push(h, small.data()), 0);
    EXPECT_EQ(ring.Count(), c.held ? 1 : 0);
    EXPECT_EQ(ring.FreeBytes(), static_cast<int>(1000 - c.held));
    EXPECT_EQ(DrainTimes(ring), c.held ? std::vector<uint64_t>{1} : std::vector<uint64_t>{});
}

// 401 bytes against the 400 left after 600 are held; 1001 against a 1000-byte area; 0xFFFFFFF0 is
// -16 and 0x80000000 is the lowest int when read as signed 32-bit values.
INSTANTIATE_TEST_SUITE_P(Cases, FrameBufferOversize,
                         ::testing::Values(OversizeCase{"MoreThanFree", 600, 401},
                                           OversizeCase{"MoreThanCapacity", 0, 1001},
                                           OversizeCase{"NegativeAsSigned", 0, 0xFFFFFFF0u},
                                           OversizeCase{"HugeWithFramesHeld", 10, 0x80000000u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameBuffer, PushAndPopAcrossTheEndMatchAQueueModel) {
    // Lengths chosen so that frames straddle the end of the byte area many times.
    const uint32_t lengths[] = {37, 100, 1, 250, 63, 0, 199, 128, 77, 300};
    CFrameBuffer ring;
    ring.Create(8, 701);
    std::deque<std::pair<uint64_t, uint32_t>> model;
    uint32_t freeBytes = 701;
    uint64_t time = 0;
    std::vector<uint8_t> buf(1024);
    for (int step = 0; step < 2000; ++step) {
        uint32_t len = lengths[step % 10];
        // About three steps in five push. For example steps 0, 1 and 3 give 0, 2 and 22 mod 5 = 2
        // and push, while step 2 gives 14 mod 5 = 4 and pops, so the ring keeps filling and
        // emptying.
        bool push = (step * 7 + step / 3) % 5 < 3;
        if (push) {
            // The model applies both limits: at most 8 frames, and no more bytes than are free.
            bool fits = model.size() < 8 && len <= freeBytes;
            ASSERT_EQ(PushFrame(ring, 1, ++time, len), fits ? 1 : 0) << step;
            if (fits) {
                model.emplace_back(time, len);
                freeBytes -= len;
            }
        } else {
            FrameHeader h;
            int got = ring.Pop(&h, buf.data());
            ASSERT_EQ(got, model.empty() ? 0 : 1) << step;
            if (got) {
                ASSERT_EQ(h.time, model.front().first);
                ASSERT_EQ(h.length, model.front().second);
                ASSERT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + h.length),
                          Payload(h.time, h.length))
                    << step;
                freeBytes += h.length;
                model.pop_front();
            }
        }
        // Count and free bytes are compared after every step, so a leak of bytes or of slots shows
        // at the step that caused it.
        ASSERT_EQ(ring.Count(), static_cast<int>(model.size()));
        ASSERT_EQ(ring.FreeBytes(), static_cast<int>(freeBytes));
    }
}

TEST(FrameBuffer, PopWithoutBufferSkipsTheFrameAndFreesItsBytes) {
    CFrameBuffer ring;
    ring.Create(4, 100);
    PushFrame(ring, 0, 1, 60);
    PushFrame(ring, 1, 2, 30);
    FrameHeader h;
    // A null buffer still returns the header and frees the frame's 60 bytes: 100 - 90 + 60 = 70
    // free.
    ASSERT_EQ(ring.Pop(&h, nullptr), 1);
    EXPECT_EQ(h.time, 1u);
    EXPECT_EQ(ring.FreeBytes(), 70);
    // The 70 bytes lie partly after the 30 held and partly at the start of the area, so this frame
    // wraps.
    EXPECT_EQ(PushFrame(ring, 1, 3, 70), 1);  // the freed bytes are usable, across the end
    EXPECT_EQ(DrainTimes(ring), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(ring.Pop(&h, nullptr), 0);
}

struct DropCase {
    const char* name;
    uint64_t until;
    std::vector<uint64_t> left;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameBufferDropUntil : public ::testing::TestWithParam<DropCase> {};

TEST_P(FrameBufferDropUntil, KeepsTheFirstFrameAtOrAfterTheTime) {
    CFrameBuffer ring;
    ring.Create(10, 1000);
    for (uint64_t t : {10000, 20000, 30000, 40000})
        PushFrame(ring, 2, t, 10);
    // Drops frames older than the time and keeps the first frame at or after it, and all frames
    // after that one.
    ring.DropUntil(GetParam().until);
    EXPECT_EQ(DrainTimes(ring), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameBufferDropUntil,
                         ::testing::Values(DropCase{"Exact", 20000, {20000, 30000, 40000}},
                                           DropCase{"Between", 25000, {30000, 40000}},
                                           DropCase{"BeforeAll", 0, {10000, 20000, 30000, 40000}},
                                           DropCase{"AfterAll", 45000, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameBuffer, DropToKeepsTheNewestFrames) {
    const struct {
        int n;
        std::vector<uint64_t> left;
    } cases[] = {{5, {1, 2, 3, 4}}, {2, {3, 4}}, {0, {}}, {-1, {}}};
    for (const auto& c : cases) {
        CFrameBuffer ring;
        ring.Create(10, 1000);
        for (uint64_t t = 1; t <= 4; ++t)
            PushFrame(ring, 2, t, 5);
        ring.DropTo(c.n);
        EXPECT_EQ(DrainTimes(ring), c.left) << c.n;
    }
}

TEST(FrameBuffer, ResizeKeepsWrappedFramesInOrder) {
    CFrameBuffer ring;
    ring.Create(4, 100);
    PushFrame(ring, 0, 1, 70);
    PushFrame(ring, 1, 2, 20);
    // Both pointers are null: frame 1 is discarded without its header being read.
    ring.Pop(nullptr, nullptr);
    // Frame 1 took bytes 0 to 69 and frame 2 bytes 70 to 89; frame 3 starts at 90 and puts 10
    // bytes at the end and 40 at the start.
    PushFrame(ring, 1, 3, 50);  // straddles the end
    PushFrame(ring, 3, 4, 10);
    ASSERT_EQ(ring.Resize(6, 500), 1);
    EXPECT_EQ(ring.Count(), 3);
    // 20 + 50 + 10 = 80 bytes are held, so a 500-byte area leaves 420 free.
    EXPECT_EQ(ring.FreeBytes(), 420);
    // Times are in thousandths of a millisecond here: frames 2 to 4 span 2, which is 0 ms.
    EXPECT_EQ(ring.SpanMs(), 0u);
    int64_t span = ring.SpanMsSigned();
    EXPECT_EQ(span, 0);
    for (uint64_t t = 5; t <= 7; ++t)
        EXPECT_EQ(PushFrame(ring, 1, t, 100), 1);
    // Three frames kept and three pushed make six, the new frame limit, with only 380 of 500 bytes
    // in use.
    EXPECT_EQ(PushFrame(ring, 1, 8, 1), 0);  // six frames now
    EXPECT_EQ(DrainTimes(ring), (std::vector<uint64_t>{2, 3, 4, 5, 6, 7}));
}

TEST(FrameBuffer, ResizeRefusedChangesNothing) {
    const struct {
        const char* name;
        int frames;
        int bytes;
    } cases[] = {{"FewerBytesThanHeld", 10, 79}, {"FewerFramesThanHeld", 1, 1000}};
    for (const auto& c : cases) {
        CFrameBuffer ring;
        ring.Create(4, 100);
        PushFrame(ring, 0, 1, 40);
        PushFrame(ring, 1, 2, 40);
        EXPECT_EQ(ring.Resize(c.frames, c.bytes), 0) << c.name;
        EXPECT_EQ(ring.FreeBytes(), 20) << c.name;
        EXPECT_EQ(DrainTimes(ring), (std::vector<uint64_t>{1, 2})) << c.name;
    }
}

TEST(FrameBuffer, CreateThatCannotAllocateLeavesAnEmptyRing) {
    CFrameBuffer ring;
    ring.Create(4, 100);
    PushFrame(ring, 0, 1, 10);
    // Create returns 1 for a zero-byte area, yet the old frame is gone and nothing fits, not even
    // an empty frame.
    EXPECT_EQ(ring.Create(4, 0), 1);
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring.FreeBytes(), 0);
    EXPECT_EQ(PushFrame(ring, 0, 2, 1), 0);
    EXPECT_EQ(PushFrame(ring, 0, 2, 0), 0);
    ring.Free();
    // After Free even an empty frame is refused.
    EXPECT_EQ(PushFrame(ring, 0, 3, 0), 0);
}

TEST(FrameBuffer, FindTimeAndPeeks) {
    CFrameBuffer ring;
    ring.Create(10, 1000);
    const int32_t video[] = {0, 1, 3};
    uint64_t t = 0;
    int32_t type = -1;
    EXPECT_EQ(ring.PeekType(&type), 0);
    EXPECT_EQ(ring.PeekTime(&t), 0);
    PushFrame(ring, 2, 5000, 10);
    PushFrame(ring, 2, 6000, 10);
    // Only type-2 frames are held, and 2 is not in the list, so no time is found.
    EXPECT_EQ(ring.FindTime(&t, video, 3), 0);
    PushFrame(ring, 3, 7000, 10);
    PushFrame(ring, 0, 8000, 10);
    EXPECT_EQ(ring.FindTime(&t, video, 3), 1);
    // 7000 is the oldest frame whose type is in the list; the type-0 frame at 8000 comes after it.
    EXPECT_EQ(t, 7000u);
    EXPECT_EQ(ring.PeekType(&type), 1);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(ring.PeekTime(&t), 1);
    EXPECT_EQ(t, 5000u);
    // 8000 - 5000 = 3000, i.e. 3 ms; FirstGapMs gives the 1000 between the first two frames as 1.
    EXPECT_EQ(ring.SpanMs(), 3u);
    EXPECT_EQ(ring.FirstGapMs(), 1);
}

TEST(FrameBuffer, TwoPiecePushMustMatchTheHeaderLength) {
    CFrameBuffer ring;
    ring.Create(4, 64);
    std::vector<uint8_t> a(10, 1), b(60, 2);
    FrameHeader h;
    h.time = 1;
    h.length = 20;
    // The pieces add up to 70 bytes against the header's 20, so the push is refused and all 64
    // bytes stay free.
    EXPECT_EQ(ring.Push(h, a.data(), 10, b.data(), 60), 0);  // pieces larger than claimed
    EXPECT_EQ(ring.FreeBytes(), 64);
    EXPECT_EQ(ring.Push(h, a.data(), 10, b.data(), 10), 1);
    std::vector<uint8_t> out(20);
    uint32_t size = 5;
    // size is in and out: the 5 given is below the frame's 20, so Pop returns 0, leaves the frame
    // and writes back 20.
    EXPECT_EQ(ring.Pop(&h, out.data(), &size), 0);  // too small: the size needed comes back
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(ring.Pop(&h, out.data(), &size), 1);
    EXPECT_EQ(out,
              (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(ring.Pop(&h, out.data(), &size), 0);
    // An empty ring writes 0 into size.
    EXPECT_EQ(size, 0u);
}

TEST(FrameBuffer, KeepTypeFiltersThenDrops) {
    CFrameBuffer ring;
    ring.Create(10, 100);
    PushFrame(ring, 2, 1, 30);
    PushFrame(ring, 1, 2, 30);
    PushFrame(ring, 2, 3, 30);
    PushFrame(ring, 2, 4, 5);
    // The type-1 frame at time 2 is removed, then only the newest two type-2 frames are kept,
    // which drops frame 1.
    EXPECT_EQ(ring.KeepType(2, 2), 1);
    EXPECT_EQ(DrainTimes(ring), (std::vector<uint64_t>{3, 4}));
}

TEST(FrameBuffer, ProducerAndConsumerThreadsKeepOrderAndBytes) {
    CFrameBuffer ring;
    ring.Create(16, 4096);
    constexpr uint64_t kFrames = 5000;
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        // A full ring makes the producer yield and retry the same frame; stop ends it early if the
        // consumer gives up.
        for (uint64_t t = 1; t <= kFrames && !stop;) {
            if (PushFrame(ring, 2, t, static_cast<uint32_t>(t % 300)))
                ++t;
            else
                std::this_thread::yield();
        }
    });
    uint64_t expected = 1;
    bool intact = true;
    std::vector<uint8_t> buf(300);
    FrameHeader h;
    while (intact && expected <= kFrames) {
        if (!ring.Pop(&h, buf.data())) {
            std::this_thread::yield();
            continue;
        }
        // The consumer stops at the first frame out of order or with a wrong payload; lengths are
        // t % 300, so each fits in buf.
        intact = h.time == expected && std::vector<uint8_t>(buf.begin(), buf.begin() + h.length) ==
                                           Payload(h.time, h.length);
        ++expected;
    }
    stop = true;
    producer.join();
    EXPECT_TRUE(intact) << "frame " << expected - 1;
    EXPECT_EQ(ring.Count(), 0);
    // With every frame popped, the whole 4096-byte area is free again.
    EXPECT_EQ(ring.FreeBytes(), 4096);
}

}  // namespace
