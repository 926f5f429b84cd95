#pragma once

#include "audio/relay/SyncState.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace velmaru {

// The meters' window of the broadcast output: 4096 stereo frames, about 93 ms.
inline constexpr std::size_t kMeterFrames = 4096;
using MeterFrames = std::array<std::int16_t, kMeterFrames * 2>;

// Takes the next window from the queue, oldest block first. A block read to its end is removed; a
// block read in part keeps its position for the next window. False when the queue ran dry first:
// what was taken is gone, as nothing is shown for a partial window.
bool takeMeterFrames(std::deque<MeterBlock>& queue, MeterFrames& frames);

// Largest absolute left and right sample of a window.
struct ChannelPeaks {
    int left = 0;
    int right = 0;
};
ChannelPeaks peaksOf(const MeterFrames& frames);

// Every 80 ms: the main thread hands over a window of the output; the meter thread works out the
// peaks (and whatever else is asked, such as the scope's spectra); the main thread shows them.
// Widgets and the meter queue are only touched inside the main-thread calls. While the scope is not
// visible there is nothing to work out between the two: the main thread's own timer then runs the
// cycles, finding and showing the plain peaks in one step, and the meter thread sleeps.
class TMeterThread {
public:
    struct Cycle {
        MeterFrames frames{};
        bool full = false;
        // Set by `take` for the meter thread's extra work.
        bool scopeVisible = false;
        bool spectrumWanted = false;
        ChannelPeaks peaks;
        // Shown already by the take step (no scope: nothing for the meter thread to work out).
        bool shown = false;
    };
    struct Hooks {
        // Main thread: fill the window from the meter queue, say whether it is full.
        std::function<void(Cycle&)> take;
        // Meter thread, on a full window: extra analysis.
        std::function<void(const Cycle&)> analyse;
        // Main thread, on a full window: show the readings.
        std::function<void(const Cycle&)> show;
    };

    // `mainThread` is an object living on the main thread (the main window).
    TMeterThread(Hooks hooks, QObject* mainThread);
    ~TMeterThread(); // stops and joins
    TMeterThread(const TMeterThread&) = delete;
    TMeterThread& operator=(const TMeterThread&) = delete;

    void stop();
    // While nobody can see a meter, the cycles rest: the thread sleeps until told otherwise and
    // leaves the main thread alone.
    void setResting(bool resting);

private:
    struct Shared;
    void run();
    static void takeWindow(Shared& shared, Cycle& cycle);
    bool onMainThread(const std::function<void(Cycle&)>& step);
    void runPlainCycle();

    static constexpr std::chrono::milliseconds kCyclePause{80};

    std::shared_ptr<Shared> FShared;
    QObject* FMainThread;
    QTimer FPlainCycles; // main thread: the cycles while no scope is drawn
    std::thread FThread;
};

} // namespace velmaru
