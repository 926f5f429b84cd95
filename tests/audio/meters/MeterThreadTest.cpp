#include "audio/meters/MeterThread.h"
#include "audio/meters/SourceLevels.h"
#include "audio/relay/MixerControls.h"
#include "core/Levels.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::waitUntil;

namespace {

// Runs the main thread's event loop for a while: time for a few more 80 ms cycles.
void runFor(std::chrono::milliseconds time) {
    waitUntil([] { return false; }, time);
}

MeterBlock blockOfFrames(std::size_t frames, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i)
        samples.insert(samples.end(), {left, right});
    return {HeapBlock::copyOf(samples.data(), samples.size() * 2), 0};
}

} // namespace

TEST(MeterFrames, WindowTakesOldestFirstAndKeepsThePartlyReadBlock) {
    std::deque<MeterBlock> queue;
    queue.push_back(blockOfFrames(4410, 100, -200));
    queue.push_back(blockOfFrames(4410, 300, 400));
    MeterFrames frames{};
    ASSERT_TRUE(takeMeterFrames(queue, frames));
    ASSERT_EQ(queue.size(), 2u); // the first block still has 314 frames
    EXPECT_EQ(queue.front().position, 4096u * 4);
    const ChannelPeaks peaks = peaksOf(frames);
    EXPECT_EQ(peaks.left, 100);
    EXPECT_EQ(peaks.right, 200);

    ASSERT_TRUE(takeMeterFrames(queue, frames));
    EXPECT_EQ(frames[0], 100);       // the rest of the first block comes first
    EXPECT_EQ(frames[314 * 2], 300); // then the second
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_FALSE(takeMeterFrames(queue, frames)); // 4410 * 2 - 8192 frames left: not a full window
}

TEST(MeterFrames, ReadingsFollowTheLogLaw) {
    EXPECT_EQ(levels::meterReading(32767), 0);
    EXPECT_EQ(levels::meterReading(32768), 0);
    EXPECT_EQ(levels::meterReading(3277), -200);
    EXPECT_LT(levels::meterReading(0), -50000);
}

TEST(MeterThread, FullWindowsAreAnalysedAndShownOnTheMainThread) {
    QObject mainThread;
    std::deque<MeterBlock> queue;
    for (int i = 0; i < 3; ++i)
        queue.push_back(blockOfFrames(4410, 3277, -32768));
    std::vector<ChannelPeaks> shown;
    std::atomic<int> analysed{0};
    std::atomic<bool> wrongThread{false};
    const auto mainId = std::this_thread::get_id();

    TMeterThread meter({[&](TMeterThread::Cycle& cycle) {
                            wrongThread = wrongThread || std::this_thread::get_id() != mainId;
                            cycle.scopeVisible = true; // work for the meter thread
                            cycle.full = takeMeterFrames(queue, cycle.frames);
                        },
                        [&](const TMeterThread::Cycle&) {
                            wrongThread = wrongThread || std::this_thread::get_id() == mainId;
                            ++analysed;
                        },
                        [&](const TMeterThread::Cycle& cycle) {
                            wrongThread = wrongThread || std::this_thread::get_id() != mainId;
                            shown.push_back(cycle.peaks);
                        }},
                       &mainThread);

    ASSERT_TRUE(waitUntil([&] { return shown.size() >= 3; }));
    runFor(400ms); // more cycles find no fourth window
    meter.stop();

    ASSERT_EQ(shown.size(), 3u); // 3 blocks make 3 windows (12 288 frames of 13 230)
    EXPECT_EQ(analysed, 3);
    EXPECT_EQ(shown[0].left, 3277);
    EXPECT_EQ(shown[0].right, 32768);
    EXPECT_FALSE(wrongThread);
}

// Counts the calls the meter thread has the main thread run.
struct CountingMainThread : QObject {
    int calls = 0;
    bool event(QEvent* event) override {
        calls += event->type() == QEvent::MetaCall;
        return QObject::event(event);
    }
};

// Without a scope the peaks are shown within the taking step, and after the first cycle, which
// finds that out, the main thread's own timer runs the cycles: the meter thread calls no more.
TEST(MeterThread, WithoutAScopeTheMainThreadRunsTheCyclesAlone) {
    CountingMainThread mainThread;
    std::deque<MeterBlock> queue;
    queue.push_back(blockOfFrames(4410, -1000, 2000));
    std::vector<ChannelPeaks> shown;
    std::atomic<int> analysed{0};
    int takes = 0;
    TMeterThread meter({[&](TMeterThread::Cycle& cycle) {
                            ++takes;
                            cycle.full = takeMeterFrames(queue, cycle.frames);
                        },
                        [&](const TMeterThread::Cycle&) { ++analysed; },
                        [&](const TMeterThread::Cycle& cycle) { shown.push_back(cycle.peaks); }},
                       &mainThread);
    ASSERT_TRUE(waitUntil([&] { return !shown.empty() && takes >= 4; }));
    meter.stop();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].left, 1000);
    EXPECT_EQ(shown[0].right, 2000);
    EXPECT_EQ(analysed, 0);
    EXPECT_EQ(mainThread.calls, 1);
}

// A scope that appears hands the cycles back to the meter thread, which analyses the windows; one
// that goes hands them to the main thread again.
TEST(MeterThread, TheScopeComingAndGoingMovesTheCyclesBetweenTheThreads) {
    CountingMainThread mainThread;
    bool scope = false;
    int takes = 0;
    std::atomic<int> analysed{0};
    TMeterThread meter({[&](TMeterThread::Cycle& cycle) {
                            ++takes;
                            cycle.scopeVisible = scope;
                            cycle.full = true;
                        },
                        [&](const TMeterThread::Cycle&) { ++analysed; },
                        {}},
                       &mainThread);
    ASSERT_TRUE(waitUntil([&] { return takes >= 3; }));
    EXPECT_EQ(analysed, 0);

    scope = true;
    ASSERT_TRUE(waitUntil([&] { return analysed >= 2; }));

    scope = false;
    const int takesThen = takes;
    ASSERT_TRUE(waitUntil([&] { return takes >= takesThen + 3; })); // past the cycle that switched
    const int callsThen = mainThread.calls;
    const int analysedThen = analysed;
    ASSERT_TRUE(waitUntil([&] { return takes >= takesThen + 8; }));
    meter.stop();
    EXPECT_EQ(mainThread.calls, callsThen);
    EXPECT_EQ(analysed, analysedThen);
}

TEST(MeterThread, RestingCyclesLeaveTheMainThreadAloneUntilResumed) {
    QObject mainThread;
    int takes = 0;
    TMeterThread meter({[&](TMeterThread::Cycle&) { ++takes; }, {}, {}}, &mainThread);
    ASSERT_TRUE(waitUntil([&] { return takes > 0; }));
    meter.setResting(true);
    runFor(300ms); // a cycle that had begun ends
    const int takesWhenRested = takes;
    runFor(400ms);
    EXPECT_EQ(takes, takesWhenRested);

    meter.setResting(false);
    EXPECT_TRUE(waitUntil([&] { return takes > takesWhenRested; }));
    meter.stop();
}

TEST(MeterThread, StopEndsARestingThreadAtOnce) {
    QObject mainThread;
    QElapsedTimer timer;
    {
        TMeterThread meter({{}, {}, {}}, &mainThread);
        meter.setResting(true);
        timer.start();
    } // stops and joins
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(SourceReadings, TheInternalPagesFeedsAsTheirTrimsWeightThem) {
    TSyncState state;
    MixerControls controls;
    state.AboutLive = 3277;
    state.AboutVoiceChat = 3277;
    state.AboutLoopback = 32767;
    SourceReadings readings = sourceReadings(state, controls);
    EXPECT_EQ(readings.live, -200);
    EXPECT_EQ(readings.voiceChat, -200);
    EXPECT_EQ(readings.loopback, 0);

    // A trim 6 dB up lifts its meter by 60; the feed itself is unchanged.
    controls.voiceChatTrim = -60;
    controls.loopbackTrim = 200;
    readings = sourceReadings(state, controls);
    EXPECT_EQ(readings.voiceChat, -140);
    EXPECT_EQ(readings.loopback, -200);
    EXPECT_EQ(readings.live, -200);
}
