/*
 * Tests the private message channel: numbering of private message types, posts from worker threads
 * to a CMessageReceiver found by its id, and how a receiver's lifetime governs its id. A receiver
 * registers under a generated id or a well-known one, and PostMessageTo or PostEngineMessage queue
 * a message with two values or two byte blocks for it. The callback runs only once the test thread
 * processes events. Posts to an id with no live receiver, or of a type outside the private range,
 * are refused, and messages queued before a receiver is destroyed are dropped with it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "AVPlay.h"
#include "PrivateMessages.h"

namespace {

// The engine's post function type is what PostEngineMessage is.
[[maybe_unused]] const AVPLAY_PostMessageFunc kEnginePost = &PostEngineMessage;

// Copy of one delivered message, since the CMessageEvent passed to the callback is only borrowed
// for the call.
struct Received {
    int message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    QByteArray wBlock, lBlock;
};

}  // namespace

TEST(PrivateMessages, NumbersAreUserPlusTheMessagesOffset) {
    // Checks the type-to-number mapping both ways; QEvent::User itself and ordinary Qt events are
    // not private types.
    EXPECT_EQ(MessageNumber(WM_GPS_INFO), 4102);
    EXPECT_EQ(MessageNumber(WM_OPEN_PATH), 4162);
    EXPECT_EQ(MessageNumber(WM_PROGRESS_PRESS), 8004);
    EXPECT_EQ(MessageType(4147), WM_SEARCH_DONE);
    EXPECT_TRUE(IsPrivateMessageType(WM_PICTURE_SELECT));
    EXPECT_FALSE(IsPrivateMessageType(QEvent::User));
    EXPECT_FALSE(IsPrivateMessageType(QEvent::MouseButtonPress));
}

TEST(PrivateMessages, AWorkerPostReachesTheReceiverWithItsValuesAndBlocks) {
    std::vector<Received> got;
    CMessageReceiver receiver([&got](CMessageEvent& m) {
        got.push_back({m.Message(), m.WParam(), m.LParam(), m.WBlock(), m.LBlock()});
    });
    // Receivers made without a well-known id get a generated one at or above
    // kFirstGeneratedReceiver.
    ASSERT_GE(receiver.Id(), static_cast<uintptr_t>(kFirstGeneratedReceiver));

    const char gps[44] = "gps fix";
    const uint64_t time = 0x1122334455667788ull;
    // The worker captures only the id, not the receiver, so every post goes through the id lookup
    // as a real worker's would.
    std::thread worker([id = receiver.Id(), &gps, time] {
        EXPECT_TRUE(PostMessageTo(id, WM_GPS_INFO, QByteArray(gps, sizeof gps),
                                  QByteArray(reinterpret_cast<const char*>(&time), 8)));
        EXPECT_TRUE(PostMessageTo(id, WM_SEARCH_DONE, 77, -5));
        // PostEngineMessage reports success as 1 and refusal as 0, unlike PostMessageTo's bool.
        EXPECT_EQ(PostEngineMessage(id, WM_INIT_DRAW, 3, 0), 1);
    });
    worker.join();
    EXPECT_TRUE(got.empty()) << "delivery waits for the receiver's event loop";
    QCoreApplication::processEvents();

    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_GPS_INFO);
    EXPECT_EQ(got[0].wBlock, QByteArray(gps, sizeof gps));
    uint64_t back = 0;
    // LBlockAs is called on a rebuilt event, because Received keeps only the raw bytes of each
    // block.
    CMessageEvent copy(WM_GPS_INFO, 0, 0, got[0].wBlock, got[0].lBlock);
    ASSERT_TRUE(copy.LBlockAs(&back));
    EXPECT_EQ(back, time);
    struct TooLong {
        char bytes[9];
    } tooLong;
    // The block holds 8 bytes and TooLong needs 9, so the read must fail rather than run past the
    // block.
    EXPECT_FALSE(copy.LBlockAs(&tooLong)) << "a block shorter than the record is not read";
    EXPECT_EQ(got[1].message, WM_SEARCH_DONE);
    EXPECT_EQ(got[1].wParam, 77u);
    EXPECT_EQ(got[1].lParam, -5);
    EXPECT_EQ(got[2].message, WM_INIT_DRAW);
    EXPECT_EQ(got[2].wParam, 3u);
}

TEST(PrivateMessages, APostToAReceiverDestroyedFirstFailsAndFreesItsBlocks) {
    auto receiver = std::make_unique<CMessageReceiver>([](CMessageEvent&) { FAIL(); });
    const uintptr_t id = receiver->Id();
    // Queued before the receiver goes: dropped with it, blocks freed (checked by ASan).
    EXPECT_TRUE(PostMessageTo(id, WM_STATUS_INFO, QByteArray(28, 's'), QByteArray(8, 't')));
    receiver.reset();
    EXPECT_FALSE(IsReceiverAlive(id));

    std::thread worker([id] {
        EXPECT_FALSE(PostMessageTo(id, WM_GSENSOR_INFO, QByteArray(24, 'g'), QByteArray(8, 't')));
        EXPECT_EQ(PostEngineMessage(id, WM_INIT_DRAW, 0, 0), 0);
    });
    worker.join();
    QCoreApplication::processEvents();
}

// Repeats 20 times, because a race between posting and destruction may show up only in some
// rounds.
TEST(PrivateMessages, PostsRacingTheReceiversDestructionNeverReachAFreedReceiver) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> handled{0};
        auto receiver =
            std::make_unique<CMessageReceiver>([&handled](CMessageEvent&) { ++handled; });
        const uintptr_t id = receiver->Id();
        std::atomic<bool> stop{false};
        std::atomic<int> accepted{0};
        std::thread worker([&] {
            while (!stop.load()) {
                // The loop normally ends only through this refusal, since stop is set after the
                // join; if posts kept succeeding once the receiver was gone, the join would hang.
                if (PostMessageTo(id, WM_PREVIEW_UPDATE, QByteArray(64, 'x')))
                    ++accepted;
                else
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        });
        // Waits for 10 accepted posts, so the processEvents that follows delivers at least one and
        // handled ends above 0.
        while (accepted.load() < 10)
            std::this_thread::yield();
        QCoreApplication::processEvents();
        // Destroyed while the worker is still posting; later posts must fail, and queued ones must
        // not reach the freed callback.
        receiver.reset();
        worker.join();
        stop = true;
        QCoreApplication::processEvents();
        EXPECT_GT(handled.load(), 0);
        // Only accepted posts can be handled, and some accepted before the reset may be dropped
        // unhandled.
        EXPECT_LE(handled.load(), accepted.load());
    }
}

TEST(PrivateMessages, WellKnownIdsAreHeldByOneLiveReceiverAtATime) {
    {
        CMessageReceiver first([](CMessageEvent&) {}, kReceiverMainDialog);
        EXPECT_EQ(first.Id(), static_cast<uintptr_t>(kReceiverMainDialog));
        CMessageReceiver second([](CMessageEvent&) {}, kReceiverMainDialog);
        // A second claim on a well-known id that is still held gets kReceiverNone and does not
        // take it over.
        EXPECT_EQ(second.Id(), static_cast<uintptr_t>(kReceiverNone));
        EXPECT_TRUE(IsReceiverAlive(kReceiverMainDialog));
    }
    EXPECT_FALSE(IsReceiverAlive(kReceiverMainDialog));
    CMessageReceiver again([](CMessageEvent&) {}, kReceiverMainDialog);
    EXPECT_EQ(again.Id(), static_cast<uintptr_t>(kReceiverMainDialog));
}

TEST(PrivateMessages, OnlyPrivateMessageTypesArePosted) {
    int calls = 0;
    CMessageReceiver receiver([&calls](CMessageEvent&) { ++calls; });
    // Close and User are not private types, 0xFFFFFFFF names no type, and kReceiverNone has no
    // receiver, so each post is refused.
    EXPECT_FALSE(PostMessageTo(receiver.Id(), QEvent::Close));
    EXPECT_FALSE(PostMessageTo(receiver.Id(), QEvent::User));
    EXPECT_EQ(PostEngineMessage(receiver.Id(), 0xFFFFFFFFu, 0, 0), 0);
    EXPECT_FALSE(PostMessageTo(kReceiverNone, WM_PLAY_END));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(PrivateMessages, GeneratedIdsAreNeverReused) {
    uintptr_t first;
    {
        CMessageReceiver a([](CMessageEvent&) {});
        first = a.Id();
    }
    CMessageReceiver b([](CMessageEvent&) {});
    // A new receiver gets a fresh id even after the earlier one is destroyed.
    EXPECT_NE(b.Id(), first);
}
