/*
 * Puts one mutex and one condition variable around a TMemoryQueue. write() appends and wakes
 * waiters, read() waits briefly for data, and waitForBlocks() waits for a fill level. FHoldsStart
 * is set by beginStream() and cleared by a read that returns bytes, by a write made at the limit,
 * or by trimming.
 */
#include "services/offline/OfflineQueue.h"

namespace velmaru {

OfflineQueue::OfflineQueue() : FQueue(0) {
    // The wait for an empty queue happens here, on the condition, rather than asleep in the queue
    // with the lock held.
    FQueue.setLimit(kLimit);
    FQueue.setLimitForce(true);
}

void OfflineQueue::beginStream() {
    const std::lock_guard lock(FMutex);
    FQueue.Clear();
    FHoldsStart = true;
}

void OfflineQueue::write(const QByteArray& block) {
    {
        const std::lock_guard lock(FMutex);
        // Checked before the write: with 100 blocks held, the 101st pushes the first block out, so
        // the queue no longer starts at the stream's start.
        if (FQueue.Count() >= kLimit)
            FHoldsStart = false; // the queue drops its oldest block
        FQueue.Write(block.constData(), static_cast<int>(block.size()));
    }
    // Notified after the lock is released, so a woken reader does not wake only to block on the
    // mutex.
    FWritten.notify_all();
}

int OfflineQueue::read(char* out, int len) {
    std::unique_lock lock(FMutex);
    // After kEmptyWait the read goes ahead even if the queue is still empty, so the reader's
    // thread gets control back about every 100 ms.
    FWritten.wait_for(lock, kEmptyWait, [this] { return FQueue.TrueLength() > 0; });
    const int got = FQueue.Read(out, len);
    if (got > 0)
        FHoldsStart = false;
    return got;
}

int OfflineQueue::count() const {
    const std::lock_guard lock(FMutex);
    return FQueue.Count();
}

bool OfflineQueue::waitForBlocks(int blocks, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(FMutex);
    // The predicate is checked under the lock; on timeout the result is whether the count reached
    // `blocks` by then.
    return FWritten.wait_for(lock, timeout, [&] { return FQueue.Count() >= blocks; });
}

void OfflineQueue::setReading(bool reading) {
    const std::lock_guard lock(FMutex);
    FReading = reading;
}

bool OfflineQueue::reading() const {
    const std::lock_guard lock(FMutex);
    return FReading;
}

void OfflineQueue::trimUnlessReading(int keep) {
    const std::lock_guard lock(FMutex);
    if (FReading)
        return;
    while (FQueue.Count() > keep) {
        FQueue.DropOldest();
        FHoldsStart = false;
    }
}

bool OfflineQueue::holdsStreamStart() const {
    const std::lock_guard lock(FMutex);
    return FHoldsStart;
}

} // namespace velmaru
