#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace velmaru {

// First-in-first-out byte queue made of the chunks it was written in. It has no lock: each queue is
// used on one thread or under its user's lock.
class TMemoryQueue {
public:
    explicit TMemoryQueue(int zeroQueueWaitMs = 100);

    // Queues a copy of the bytes. A queue holding Limit() chunks takes nothing; with LimitForce() it
    // drops its oldest chunk instead, so the next write finds room.
    void Write(const void* data, int len);
    // Copies up to len bytes and returns how many. An empty queue is waited for once per emptiness,
    // ZeroQueueWait() ms, then the read returns what it has.
    int Read(void* data, int len);

    // Bytes of all chunks held, read or not.
    std::int64_t Length() const;
    // Bytes still to be read.
    std::int64_t TrueLength() const;
    int Count() const { return static_cast<int>(FChunks.size()); }
    void Clear() { FChunks.clear(); }
    // Forgets the oldest chunk, read or not; nothing when empty.
    void DropOldest() {
        if (!FChunks.empty())
            FChunks.pop_front();
    }

    int ZeroQueueWait() const { return FZeroQueueWait; }
    void setZeroQueueWait(int ms) { FZeroQueueWait = ms; }
    int Limit() const { return FLimit; }
    void setLimit(int chunks) { FLimit = chunks; }
    bool LimitForce() const { return FLimitForce; }
    void setLimitForce(bool force) { FLimitForce = force; }

private:
    struct Chunk {
        std::vector<std::byte> bytes;
        std::size_t readPos = 0;
        std::size_t unread() const { return bytes.size() - readPos; }
    };

    // Waits once for a writer when the queue is empty; true when there is a chunk to read.
    bool waitForChunk() const;

    std::deque<Chunk> FChunks;
    int FZeroQueueWait;
    int FLimit = 0; // 0: unlimited
    bool FLimitForce = true;
};

} // namespace velmaru
