#include "audio/relay/RelayThread.h"

#include <chrono>
#include <pthread.h>

namespace velmaru {

TRelayThread::TRelayThread(BlockProcedure procedure) : FProcedure(std::move(procedure)) {
    FThread = std::thread([this] { run(); });
}

TRelayThread::~TRelayThread() {
    postQuit();
    if (FThread.joinable())
        FThread.join();
    while (FQueue.pop()) {
    }
}

bool TRelayThread::postBlock(HeapBlock block) {
    if (FQuit.load(std::memory_order_acquire))
        return false;
    if (FQueue.push(std::move(block)))
        return false;
    FPending.post();
    return true;
}

void TRelayThread::postQuit() {
    if (!FQuit.exchange(true, std::memory_order_acq_rel))
        FPending.post();
}

void TRelayThread::run() {
    pthread_setname_np(pthread_self(), "velmaru-relay");
    for (;;) {
        // A timed wait, so that the quit flag is seen even if a wake-up were lost.
        FPending.waitFor(std::chrono::milliseconds(500));
        if (FQuit.load(std::memory_order_acquire))
            break;
        while (std::optional<HeapBlock> block = FQueue.pop()) {
            try {
                if (FProcedure)
                    FProcedure(*block);
            } catch (...) {
                // One bad block must not end the sound path.
            }
            if (FQuit.load(std::memory_order_acquire))
                break;
        }
    }
    FEnded.store(true, std::memory_order_release);
}

} // namespace velmaru
