#include "core/DirectRoute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velmaru;

// The producer writes itself only while the owner has opened the route and nothing it left waits;
// the owner can open it again only once it has taken every byte left.
TEST(DirectRoute, OpensOnlyWhenEverythingLeftIsTaken) {
    DirectRoute route;
    EXPECT_FALSE(DirectRoute::Pass(route).open()); // shut until the owner opens it
    route.open();
    {
        DirectRoute::Pass pass(route);
        EXPECT_TRUE(pass.open());
        pass.leave(0); // all written: still open
    }
    {
        DirectRoute::Pass pass(route);
        EXPECT_TRUE(pass.open());
        pass.leave(300); // the system took only part of a piece
        EXPECT_FALSE(pass.open());
    }
    DirectRoute::Pass(route).leave(1000); // a later piece goes the owner's way too
    route.open();
    EXPECT_FALSE(DirectRoute::Pass(route).open());
    route.taken(1200);
    route.open();
    EXPECT_FALSE(DirectRoute::Pass(route).open()); // 100 bytes still wait
    route.taken(500);                              // more than was left: counts what was
    route.open();
    EXPECT_TRUE(DirectRoute::Pass(route).open());

    route.close();
    EXPECT_FALSE(DirectRoute::Pass(route).open());
    route.open();
    EXPECT_TRUE(DirectRoute::Pass(route).open());
    DirectRoute::Pass(route).leave(8);
    route.reset();
    route.open();
    EXPECT_TRUE(DirectRoute::Pass(route).open());
}

// close() returns only after a write that saw the route open has ended.
TEST(DirectRoute, CloseWaitsForTheWriteInProgress) {
    DirectRoute route;
    route.open();
    std::atomic<bool> writing{false};
    std::atomic<bool> written{false};
    std::thread producer([&] {
        DirectRoute::Pass pass(route);
        ASSERT_TRUE(pass.open());
        writing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        written = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writing && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    route.close();
    EXPECT_TRUE(written);
    producer.join();
}
