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
    // What the last window's take found: with a scope to draw this thread works between the two
    // main-thread steps, without one it only keeps the pace. The first cycle waits, to find out.
    std::atomic<bool> scopeVisible{true};
    // A cycle that this thread does not wait for is queued on the main thread.
    std::atomic<bool> cycleQueued{false};
    // Wakes the meter thread from its pause, or from waiting on the main thread, at once: no
    // polling while the program runs, an immediate end when it closes.
    std::mutex mutex;
    std::condition_variable wake;
};

TMeterThread::TMeterThread(Hooks hooks, QObject* mainThread)
    : FShared(std::make_shared<Shared>()), FMainThread(mainThread) {
    FShared->hooks = std::move(hooks);
    FThread = std::thread([this] { run(); });
}

TMeterThread::~TMeterThread() {
    stop();
    if (FThread.joinable())
        FThread.join();
}

void TMeterThread::stop() {
    {
        const std::lock_guard lock(FShared->mutex);
        FShared->stopping.store(true);
    }
    FShared->wake.notify_all();
}

void TMeterThread::setResting(bool resting) {
    {
        const std::lock_guard lock(FShared->mutex);
        if (FShared->resting.exchange(resting) == resting)
            return;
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

void TMeterThread::queueCycle(const std::function<void(Cycle&)>& step) {
    if (FShared->cycleQueued.exchange(true))
        return; // the main thread has not yet run the last one
    std::shared_ptr<Shared> shared = FShared;
    markHandedOff(shared.get());
    QMetaObject::invokeMethod(
        FMainThread,
        [shared, step] {
            takeHandedOff(shared.get());
            if (!shared->stopping.load()) {
                Cycle& cycle = shared->cycle;
                cycle.frames.fill(0);
                cycle.full = false;
                cycle.shown = false;
                step(cycle);
            }
            shared->cycleQueued.store(false, std::memory_order_release);
        },
        Qt::QueuedConnection);
}

void TMeterThread::run() {
    pthread_setname_np(pthread_self(), "velmaru-meter");
    Cycle& cycle = FShared->cycle;
    // Without a scope to draw this thread has nothing to do between the two main-thread steps: the
    // peaks are found and shown in the same call, one wake-up of the main thread a cycle.
    const auto takeAndShowPlainReadings = [shared = FShared](Cycle& c) {
        if (shared->hooks.take)
            shared->hooks.take(c);
        shared->scopeVisible.store(c.scopeVisible);
        if (c.full && !c.scopeVisible) {
            c.peaks = peaksOf(c.frames);
            if (shared->hooks.show)
                shared->hooks.show(c);
            c.shown = true;
        }
    };
    while (!FShared->stopping.load()) {
        {
            std::unique_lock lock(FShared->mutex);
            FShared->wake.wait(lock, [&] { return FShared->stopping.load() || !FShared->resting.load(); });
        }
        if (FShared->stopping.load())
            break;
        try {
            if (!FShared->scopeVisible.load()) {
                // Nothing to work out here: the main thread takes and shows the window in one call,
                // which this thread does not wait for. A scope that has just appeared is drawn from
                // the next cycle on; the meters skip that one window.
                queueCycle(takeAndShowPlainReadings);
            } else if (!FShared->cycleQueued.load(std::memory_order_acquire)) {
                cycle.frames.fill(0);
                cycle.full = false;
                cycle.shown = false;
                if (!onMainThread(takeAndShowPlainReadings))
                    break;
                if (cycle.full && !cycle.shown) {
                    cycle.peaks = peaksOf(cycle.frames);
                    if (FShared->hooks.analyse)
                        FShared->hooks.analyse(cycle);
                    if (!onMainThread(FShared->hooks.show))
                        break;
                }
            }
        } catch (...) {
            // A bad cycle is skipped; the meters go on with the next one.
        }
        std::unique_lock lock(FShared->mutex);
        FShared->wake.wait_for(lock, std::chrono::milliseconds(80), [&] { return FShared->stopping.load(); });
    }
}

} // namespace velmaru
