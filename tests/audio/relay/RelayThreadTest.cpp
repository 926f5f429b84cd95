/*
 * Checks TRelayThread, which hands every block posted through postBlock to its handler on its own
 * worker thread. The tests show that blocks arrive once and in order even when the handler throws,
 * that postQuit ends the loop so later posts return false, and that a full queue refuses a post
 * rather than blocking the caller. Each test polls with a 5 s deadline.
 */
#include "audio/relay/RelayThread.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace velmaru;

TEST(RelayThread, EveryBlockArrivesOnceInOrderOnItsOwnThread) {
    std::mutex lock;
    std::vector<int> seen;
    std::thread::id worker;
    // The handler runs on the worker, so seen and worker are guarded by lock.
    TRelayThread relay([&](HeapBlock& block) {
        const std::lock_guard guard(lock);
        worker = std::this_thread::get_id();
        seen.push_back(block.data()[0]);
        if (block.data()[0] == 3)
            throw std::runtime_error("bad block"); // must not end the loop
    });

    // Posting from a separate thread plays the role of the capture side.
    std::thread capture([&] {
        for (std::uint8_t i = 0; i < 100; ++i)
            EXPECT_TRUE(relay.postBlock(HeapBlock::copyOf(&i, 1)));
    });
    capture.join();

    QElapsedTimer timer;
    timer.start();
    // Polls under the lock until all 100 blocks are seen or 5 s have passed.
    for (;;) {
        {
            const std::lock_guard guard(lock);
            if (seen.size() == 100 || timer.elapsed() > 5000)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(worker, relay.threadId());
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(RelayThread, QuitEndsTheLoopAndLaterBlocksAreReleased) {
    TRelayThread relay([](HeapBlock&) {});
    relay.postQuit();
    QElapsedTimer timer;
    timer.start();
    while (relay.running() && timer.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(relay.running());
    // Once the loop has ended, posting fails and returns false.
    EXPECT_FALSE(relay.postBlock(HeapBlock::zeroed(16)));
}

TEST(RelayThread, AFullQueueRefusesInsteadOfBlockingTheCaptureThread) {
    std::atomic<bool> release{false};
    // The handler spins until release is set, so posted blocks pile up in the queue.
    TRelayThread relay([&](HeapBlock&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    int refused = 0;
    for (int i = 0; i < 400; ++i)
        refused += relay.postBlock(HeapBlock::zeroed(4)) ? 0 : 1;
    EXPECT_GT(refused, 0);
    // Lets the handler return before relay goes out of scope.
    release = true;
}
