#pragma once

#include <functional>
#include <memory>

namespace velmaru {

// "Stop now" for one job on a worker: the owner cancels, the job and everything it calls (an HTTP
// request, a parser, a file read) look at it between steps. Copies share one state, so the owner and
// the job each hold it for as long as they need it. A wait that sleeps outside our code (a network
// poll) registers a wake-up, so cancelling ends it at once instead of at its next time-out.
class CancelToken {
public:
    CancelToken();

    // Idempotent; runs the registered wake-ups on the calling thread.
    void cancel() const;
    bool cancelled() const;

    // Runs `wake` when the token is cancelled, for as long as the returned guard lives (and at once
    // when it already is). `wake` must be safe to call from any thread.
    class WakeGuard {
    public:
        WakeGuard(WakeGuard&&) = delete;
        WakeGuard& operator=(WakeGuard&&) = delete;
        ~WakeGuard();

    private:
        friend class CancelToken;
        struct State;
        WakeGuard(std::shared_ptr<State> state, std::function<void()> wake);
        std::shared_ptr<State> FState;
    };
    [[nodiscard]] WakeGuard onCancel(std::function<void()> wake) const;

private:
    std::shared_ptr<WakeGuard::State> FState;
};

} // namespace velmaru
