#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmaru {

// Lets a producer thread write a stream to its destination itself while the stream's owner has
// nothing of it waiting, and makes the producer leave its bytes to the owner otherwise, so the
// stream keeps its order whichever way each piece goes. Lock-free on both sides; the owner's
// close() waits only for a write in progress. One producer thread at a time.
class DirectRoute {
public:
    // Held by the producer around one piece of the stream.
    class Pass {
    public:
        explicit Pass(DirectRoute& route);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        // Whether the producer may write this piece itself.
        bool open() const { return FOpen; }
        // The producer leaves `bytes` to the owner, which writes them after everything left before;
        // the route stays shut until the owner has taken them all.
        void leave(std::size_t bytes);

    private:
        DirectRoute& FRoute;
        bool FOpen;
    };

    // Owner: `bytes` of what the producer left have been written.
    void taken(std::size_t bytes);
    // Owner: lets the producer write itself if nothing it left still waits. Only called while
    // nothing of the stream waits on the owner's side either.
    void open();
    // Owner: the producer writes no more; returns once a write in progress has ended.
    void close();
    // Owner, while no producer runs: shut, nothing left.
    void reset();

private:
    // Bit 0: open. The rest: twice the bytes left and not yet taken.
    static constexpr std::uint64_t kOpen = 1;
    static constexpr std::uint64_t kLeftByte = 2;
    std::atomic<std::uint64_t> FState{0};
    std::atomic<int> FWriters{0};
};

} // namespace velmaru
