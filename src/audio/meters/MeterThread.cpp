#include "audio/meters/MeterThread.h"

#include "audio/relay/SanitizerHandOff.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>

namespace velmaru {

bool takeMeterFrames(std::deque<MeterBlock>& queue, MeterFrames& frames) {
    auto* out = reinterpret_cast<std::uint8_t*>(frames.data());
    std::size_t wanted = frames.size() * 2;
    while (wanted > 0 && !queue.empty()) {
        MeterBlock& block = queue.front();
        const std::size_t take = std::min(wanted, block.bytes.size() - block.position);
        std::memcpy(out, block.bytes.data() + block.position, take);
        out += take;
        wanted -= take;
        block.position += take;
        if (block.position >= block.bytes.size())
            queue.pop_front();
    }
    return wanted == 0;
}

ChannelPeaks peaksOf(const MeterFrames& frames) {
    ChannelPeaks peaks;
    for (std::size_t i = 0; i < frames.size(); i += 2) {
        peaks.left = std::max(peaks.left, std::abs(static_cast<int>(frames[i])));
        peaks.right = std::max(peaks.right, std::abs(static_cast<int>(frames[i + 1])));
    }
    return peaks;
}

// Shared with main-thread calls that may outlive a stopped thread's wait.
struct TMeterThread::Shared {
    Hooks hooks;
    Cycle cycle;
    std::atomic<bool> stopping{false};
    std::atomic<bool> resting{false};
    // What the last window's take found. With a scope to draw, this thread works between the two
    // main-thread steps; without one there is nothing to work out, and the main thread's own timer
    // runs the cycles while this thread sleeps. The first cycle is this thread's, to find out.
    bool scopeVisible = true; // guarded by mutex
    // Set by this thread's take step: the window waits for the scope's analysis. Only then does
    // this thread touch the cycle, as the main thread's timer does not run meanwhile.
    bool windowToAnalyse = false;
    // Wakes the meter thread from its pause, or from waiting on the main thread, at once: no
    // polling while the program runs, an immediate end when it closes.
    std::mutex mutex;
    std::condition_variable wake;
};

TMeterThread::TMeterThread(Hooks hooks, QObject* mainThread)
    : FShared(std::make_shared<Shared>()), FMainThread(mainThread) {
    FShared->hooks = std::move(hooks);
    FPlainCycles.setInterval(kCyclePause);
    QObject::connect(&FPlainCycles, &QTimer::timeout, &FPlainCycles, [this] { runPlainCycle(); });
    FThread = std::thread([this] { run(); });
}

TMeterThread::~TMeterThread() {
    stop();
    if (FThread.joinable())
        FThread.join();
}

void TMeterThread::stop() {
    FPlainCycles.stop();
    {
        const std::lock_guard lock(FShared->mutex);
        FShared->stopping.store(true);
    }
    FShared->wake.notify_all();
}

void TMeterThread::setResting(bool resting) {
    bool plain = false;
    {
        const std::lock_guard lock(FShared->mutex);
        if (FShared->resting.exchange(resting) == resting)
            return;
        plain = !FShared->scopeVisible;
    }
    if (resting)
        FPlainCycles.stop();
    else if (plain)
        FPlainCycles.start();
    FShared->wake.notify_all();
}

void TMeterThread::takeWindow(Shared& shared, Cycle& cycle) {
    cycle.frames.fill(0);
    cycle.full = false;
    cycle.shown = false;
    if (shared.hooks.take)
        shared.hooks.take(cycle);
    if (cycle.full && !cycle.scopeVisible) {
        cycle.peaks = peaksOf(cycle.frames);
        if (shared.hooks.show)
            shared.hooks.show(cycle);
        cycle.shown = true;
    }
}

void TMeterThread::runPlainCycle() {
    if (FShared->stopping.load())
        return;
    takeWindow(*FShared, FShared->cycle);
    if (!FShared->cycle.scopeVisible)
        return;
    // A scope has appeared: the meter thread takes over from the next cycle on; this window, which
    // nobody analysed, is skipped.
    FPlainCycles.stop();
    {
        const std::lock_guard lock(FShared->mutex);
        FShared->scopeVisible = true;
    }
    FShared->wake.notify_all();
}

bool TMeterThread::onMainThread(const std::function<void(Cycle&)>& step) {
    if (!step)
        return true;
    auto done = std::make_shared<bool>(false);
    std::shared_ptr<Shared> shared = FShared;
    markHandedOff(shared.get());
    QMetaObject::invokeMethod(
        FMainThread,
        [shared, done, step] {
            takeHandedOff(shared.get());
            if (!shared->stopping.load())
                step(shared->cycle);
            {
                const std::lock_guard lock(shared->mutex);
                *done = true;
            }
            shared->wake.notify_all();
        },
        Qt::QueuedConnection);
    // The main thread may be busy closing the program: stop() ends the wait.
    std::unique_lock lock(FShared->mutex);
    FShared->wake.wait(lock, [&] { return *done || FShared->stopping.load(); });
    return !FShared->stopping.load();
}

void TMeterThread::run() {
    pthread_setname_np(pthread_self(), "velmaru-meter");
    Cycle& cycle = FShared->cycle;
    // On the main thread: take the window and, without a scope, show the plain peaks at once and
    // hand the cycles to the main thread's timer.
    const auto take = [this](Cycle& c) {
        takeWindow(*FShared, c);
        FShared->windowToAnalyse = c.full && !c.shown;
        if (c.scopeVisible || FShared->resting.load())
            return;
        {
            const std::lock_guard lock(FShared->mutex);
            FShared->scopeVisible = false;
        }
        FPlainCycles.start();
    };
    while (!FShared->stopping.load()) {
        {
            std::unique_lock lock(FShared->mutex);
            FShared->wake.wait(lock, [&] {
                return FShared->stopping.load() || (!FShared->resting.load() && FShared->scopeVisible);
            });
        }
        if (FShared->stopping.load())
            break;
        try {
            if (!onMainThread(take))
                break;
            if (FShared->windowToAnalyse) {
                cycle.peaks = peaksOf(cycle.frames);
                if (FShared->hooks.analyse)
                    FShared->hooks.analyse(cycle);
                if (!onMainThread(FShared->hooks.show))
                    break;
            }
        } catch (...) {
            // A bad cycle is skipped; the meters go on with the next one.
        }
        std::unique_lock lock(FShared->mutex);
        FShared->wake.wait_for(lock, kCyclePause, [&] { return FShared->stopping.load(); });
    }
}

} // namespace velmaru
