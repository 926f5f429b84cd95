#include "audio/relay/WakeSignal.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace velmaru;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WakeSignal, APostIsNeverLostAndAWaitWithoutOneEndsAtItsTimeout) {
    WakeSignal signal;
    // Posted before the wait: no sleep at all (a lost post would sleep the whole minute).
    signal.post();
    signal.post();
    auto started = Clock::now();
    signal.waitFor(60s);
    EXPECT_LT(Clock::now() - started, 30s);

    // Both posts were taken by that wait: the next one sleeps until its timeout.
    started = Clock::now();
    signal.waitFor(50ms);
    EXPECT_GE(Clock::now() - started, 40ms);

    // Ping-pong: each round's post either finds the waiter asleep or about to look. One lost wake-up
    // would stall its round for the minute's timeout.
    WakeSignal answer;
    std::atomic<bool> stop{false};
    started = Clock::now();
    std::thread waiter([&] {
        for (;;) {
            signal.waitFor(60s);
            if (stop.load())
                return;
            answer.post();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        signal.post();
        answer.waitFor(60s);
    }
    stop.store(true);
    signal.post();
    waiter.join();
    EXPECT_LT(Clock::now() - started, 30s);
}
