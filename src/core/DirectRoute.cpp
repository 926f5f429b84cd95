#include "core/DirectRoute.h"

#include <algorithm>
#include <thread>

namespace velmaru {

DirectRoute::Pass::Pass(DirectRoute& route) : FRoute(route) {
    // Counted before the state is read: close() either sees this writer or shuts the route first.
    FRoute.FWriters.fetch_add(1);
    FOpen = FRoute.FState.load() == kOpen;
}

DirectRoute::Pass::~Pass() {
    FRoute.FWriters.fetch_sub(1);
}

void DirectRoute::Pass::leave(std::size_t bytes) {
    if (bytes == 0)
        return;
    FOpen = false;
    std::uint64_t state = FRoute.FState.load();
    while (!FRoute.FState.compare_exchange_weak(state, (state & ~kOpen) + bytes * kLeftByte)) {
    }
}

void DirectRoute::taken(std::size_t bytes) {
    std::uint64_t state = FState.load();
    while (true) {
        const std::uint64_t left = std::min<std::uint64_t>(state / kLeftByte, bytes);
        if (left == 0 || FState.compare_exchange_weak(state, state - left * kLeftByte))
            return;
    }
}

void DirectRoute::open() {
    std::uint64_t idle = 0;
    FState.compare_exchange_strong(idle, kOpen);
}

void DirectRoute::close() {
    FState.fetch_and(~kOpen);
    while (FWriters.load() > 0)
        std::this_thread::yield();
}

void DirectRoute::reset() {
    FState.store(0);
}

} // namespace velmaru
