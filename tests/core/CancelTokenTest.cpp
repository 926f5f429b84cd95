/*
 * Tests CancelToken. Copies share one cancelled state, and cancelling twice wakes only once.
 * onCancel returns a guard whose callback runs at once if the token is already cancelled, and
 * never after the guard is destroyed. A cancel made on another thread also reaches the guard.
 */
#include "core/CancelToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using velmaru::CancelToken;

TEST(CancelToken, CopiesShareOneStateAndCancellingIsIdempotent) {
    const CancelToken token;
    const CancelToken copy = token;
    EXPECT_FALSE(copy.cancelled());
    int wakes = 0;
    {
        const auto guard = copy.onCancel([&] { ++wakes; });
        token.cancel();
        // The second cancel must not run the callback again, so wakes stays 1.
        token.cancel();
    }
    EXPECT_TRUE(copy.cancelled());
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(CancelToken().cancelled()) << "a new token starts afresh";
}

TEST(CancelToken, AWakeUpRunsOnlyWhileItsGuardLives) {
    const CancelToken late;
    late.cancel();
    int wakes = 0;
    {
        const auto guard = late.onCancel([&] { ++wakes; });
        EXPECT_EQ(wakes, 1) << "registered after the cancel: woken at once";
    }

    const CancelToken gone;
    {
        const auto guard = gone.onCancel([&] { ++wakes; });
    }
    gone.cancel();
    EXPECT_EQ(wakes, 1) << "a guard that went away is never called";
}

TEST(CancelToken, CancelFromAnotherThreadWakesTheWaiter) {
    const CancelToken token;
    std::atomic<bool> woken = false;
    const auto guard = token.onCancel([&] { woken = true; });
    // The thread captures a copy of the token, so this also shows that a copy's cancel reaches the
    // original's guard.
    std::thread([token] { token.cancel(); }).join();
    EXPECT_TRUE(woken);
    EXPECT_TRUE(token.cancelled());
}
