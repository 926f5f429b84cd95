#include "audio/relay/MemoryQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace velmaru {

TMemoryQueue::TMemoryQueue(int zeroQueueWaitMs) : FZeroQueueWait(zeroQueueWaitMs) {}

void TMemoryQueue::Write(const void* data, int len) {
    if (FLimit > 0 && Count() >= FLimit) {
        // A reader that has fallen behind loses old data rather than the queue growing without bound.
        if (FLimitForce)
            FChunks.pop_front();
        return;
    }
    if (len <= 0)
        return;
    const auto* first = static_cast<const std::byte*>(data);
    FChunks.push_back(Chunk{std::vector<std::byte>(first, first + len)});
}

int TMemoryQueue::Read(void* data, int len) {
    auto* out = static_cast<std::byte*>(data);
    int total = 0;
    while (len > 0) {
        if (FChunks.empty() && !waitForChunk())
            return total;
        Chunk& oldest = FChunks.front();
        const int n = static_cast<int>(std::min(static_cast<std::size_t>(len), oldest.unread()));
        std::memcpy(out, oldest.bytes.data() + oldest.readPos, static_cast<std::size_t>(n));
        oldest.readPos += static_cast<std::size_t>(n);
        out += n;
        total += n;
        // A chunk that could not fill the request is used up. One read exactly to its end stays
        // until the next read finds nothing left in it.
        if (n < len)
            FChunks.pop_front();
        len -= n;
    }
    return total;
}

bool TMemoryQueue::waitForChunk() const {
    // A plain sleep: the queue has no lock to wait on, a writer fills it meanwhile.
    if (FZeroQueueWait > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(FZeroQueueWait));
    return !FChunks.empty();
}

std::int64_t TMemoryQueue::Length() const {
    std::int64_t bytes = 0;
    for (const Chunk& chunk : FChunks)
        bytes += static_cast<std::int64_t>(chunk.bytes.size());
    return bytes;
}

std::int64_t TMemoryQueue::TrueLength() const {
    std::int64_t bytes = 0;
    for (const Chunk& chunk : FChunks)
        bytes += static_cast<std::int64_t>(chunk.unread());
    return bytes;
}

} // namespace velmaru
