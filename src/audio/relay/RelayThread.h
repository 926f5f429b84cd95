#pragma once

#include "audio/graph/BoundedQueue.h"
#include "audio/relay/HeapBlock.h"
#include "audio/relay/WakeSignal.h"

#include <atomic>
#include <functional>
#include <thread>

namespace velmaru {

// The thread that mixes and processes every captured block. The capture thread posts blocks
// (0x8040) into a lock-free queue; 0x8041 makes the loop end. The capture clock drives everything:
// one block in, one block processed.
class TRelayThread {
public:
    // Runs on the relay thread for every posted block; an exception ends that block only.
    using BlockProcedure = std::function<void(HeapBlock&)>;

    explicit TRelayThread(BlockProcedure procedure);
    ~TRelayThread(); // posts the quit message if nobody did and waits for the loop to end
    TRelayThread(const TRelayThread&) = delete;
    TRelayThread& operator=(const TRelayThread&) = delete;

    // 0x8040. Never blocks: a block that finds the queue full (the relay loop seconds behind) or
    // the loop ended is released here and false is returned.
    bool postBlock(HeapBlock block);
    // 0x8041.
    void postQuit();

    bool running() const { return !FEnded.load(std::memory_order_acquire); }
    std::thread::id threadId() const { return FThread.get_id(); }

private:
    void run();

    // About 25 s of 100 ms blocks.
    BoundedQueue<HeapBlock, 256> FQueue;
    WakeSignal FPending;
    std::atomic<bool> FQuit{false};
    std::atomic<bool> FEnded{false};
    BlockProcedure FProcedure;
    std::thread FThread;
};

} // namespace velmaru
