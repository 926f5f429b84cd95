#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace velmaru {

// Wakes one waiting thread; posting never blocks. The waiter sleeps in the kernel straight away:
// a standard semaphore first spins and yields several times on each wait, system calls that the
// relay loop would pay on every block.
class WakeSignal {
public:
    // From any thread. What the poster wrote before is seen by the waiter after its wait.
    void post();
    // Returns at once if posted since the last wait; otherwise sleeps until posted or `timeout`
    // has passed (or a spurious wake-up).
    void waitFor(std::chrono::milliseconds timeout);

private:
    std::atomic<std::uint32_t> FPosted{0};
};

} // namespace velmaru
