#pragma once

#include "audio/relay/MemoryQueue.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velmaru {

// The offline mode's received stream between the receiver's thread (the one writer) and the HTTP
// stream's thread (the one reader): the memory queue of received blocks, limited to kLimit blocks
// by dropping the oldest, under one lock. The reader's presence is kept under the same lock, so that
// trimming never takes blocks from under a reader.
class OfflineQueue {
public:
    static constexpr int kLimit = 100;
    static constexpr std::chrono::milliseconds kEmptyWait{100};

    OfflineQueue();

    // A new source: what an earlier one left is dropped, and the queue starts at the stream's start.
    void beginStream();
    void write(const QByteArray& block);
    // Up to `len` bytes; an empty queue is waited for up to kEmptyWait.
    int read(char* out, int len);
    int count() const;
    // Waits up to `timeout` until the queue holds at least `blocks`; whether it does.
    bool waitForBlocks(int blocks, std::chrono::milliseconds timeout) const;

    void setReading(bool reading);
    bool reading() const;
    // Drops the oldest blocks beyond `keep`, only while nobody reads.
    void trimUnlessReading(int keep);
    // True while the queue still starts with the stream's first byte: nothing read or dropped yet.
    bool holdsStreamStart() const;

private:
    mutable std::mutex FMutex;
    mutable std::condition_variable FWritten;
    TMemoryQueue FQueue;
    bool FReading = false;
    bool FHoldsStart = false;
};

} // namespace velmaru
