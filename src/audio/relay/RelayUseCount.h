#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace velmaru {

// Counts the relay thread's uses of an object the main thread publishes through an atomic pointer,
// so the main thread can tell when an object it replaced is no longer held and may be freed. No
// lock on the sound path.
//
// Memory order: the relay thread counts itself in, then loads the pointer; the main thread
// exchanges the pointer, then reads the count. All four are sequentially consistent, so whenever
// the relay thread loaded the old object, its count comes before the main thread's read in the one
// total order and the read sees it. The relay thread counts itself out with release after its last
// use; the read that finds 0 acquires it, so that use happens before the free.
class RelayUseCount {
public:
    // Relay thread: one use, from before the pointer is loaded to after the object's last use.
    class Use {
    public:
        explicit Use(std::atomic<int>& users) : FUsers(users) {
            FUsers.fetch_add(1, std::memory_order_seq_cst);
        }
        ~Use() { FUsers.fetch_sub(1, std::memory_order_release); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        std::atomic<int>& FUsers;
    };

    [[nodiscard]] Use enter() { return Use(FUsers); }

    // Main thread, after the exchange: waits until no use is under way, for at most `bound` (a block
    // takes well under a millisecond). False when the bound ran out.
    bool waitUntilUnused(std::chrono::milliseconds bound) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (FUsers.load(std::memory_order_seq_cst) > 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

private:
    std::atomic<int> FUsers{0};
};

} // namespace velmaru
