#pragma once

// Waiting in a test for what another thread, a socket or a child process brings about.
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>

namespace velmaru::test {

// Long enough for a thread's work under ThreadSanitizer, which runs code 5-15 times slower; a wait
// that succeeds ends as soon as the condition holds.
inline constexpr std::chrono::milliseconds kWaitTimeout{15000};

enum class WhileWaiting {
    ProcessEvents, // the main thread's queued calls, timers and sockets run between polls
    HoldEvents     // nothing runs on the main thread: for waits that must not let a queued call in
};

// Polls `condition` until it holds or `timeout` has passed; returns whether it holds.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kWaitTimeout,
                      WhileWaiting whileWaiting = WhileWaiting::ProcessEvents) {
    constexpr std::chrono::milliseconds poll{5};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (whileWaiting == WhileWaiting::ProcessEvents) {
            // An event loop rather than one processEvents call: it sleeps until an event comes.
            QEventLoop loop;
            QTimer::singleShot(poll, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            QThread::msleep(static_cast<unsigned long>(poll.count()));
        }
    }
}

// Keeps the main thread's events running for `duration`.
inline void runEventsFor(std::chrono::milliseconds duration) {
    waitUntil([] { return false; }, duration);
}

} // namespace velmaru::test
