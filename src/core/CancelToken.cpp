#include "core/CancelToken.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace velmaru {

struct CancelToken::WakeGuard::State {
    std::atomic<bool> cancelled = false;
    // Guards `wake` against being called while its guard goes away.
    std::mutex mutex;
    std::function<void()> wake;
};

CancelToken::CancelToken() : FState(std::make_shared<WakeGuard::State>()) {}

void CancelToken::cancel() const {
    const std::lock_guard lock(FState->mutex);
    if (FState->cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    if (FState->wake)
        FState->wake();
}

bool CancelToken::cancelled() const {
    return FState->cancelled.load(std::memory_order_acquire);
}

CancelToken::WakeGuard CancelToken::onCancel(std::function<void()> wake) const {
    return WakeGuard(FState, std::move(wake));
}

CancelToken::WakeGuard::WakeGuard(std::shared_ptr<State> state, std::function<void()> wake)
    : FState(std::move(state)) {
    const std::lock_guard lock(FState->mutex);
    // One waiter per token: a job waits in one place at a time.
    FState->wake = std::move(wake);
    if (FState->cancelled.load(std::memory_order_relaxed))
        FState->wake();
}

CancelToken::WakeGuard::~WakeGuard() {
    const std::lock_guard lock(FState->mutex);
    FState->wake = nullptr;
}

} // namespace velmaru
