#include "audio/effects/LiveEffects.h"
#include "audio/AudioRuntime.h"
#include "audio/effects/VolumeEffect.h"
#include "audio/graph/SoundServer.h"
#include "audio/relay/EncoderOutput.h"
#include "support/PulseRigFixture.h"
#include "support/Signals.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace velmaru;
using namespace velmaru::test;

namespace {

constexpr std::size_t kSecond = 44100;

// Sound handed over block by block on another thread.
class SoundLog {
public:
    void add(const std::uint8_t* data, std::size_t bytes) {
        const std::lock_guard guard(FLock);
        const auto* samples = reinterpret_cast<const std::int16_t*>(data);
        FSamples.insert(FSamples.end(), samples, samples + bytes / 2);
    }
    std::size_t frames() const {
        const std::lock_guard guard(FLock);
        return FSamples.size() / 2;
    }
    // The left channel of the last `count` frames.
    std::vector<double> lastFrames(std::size_t count) const {
        const std::lock_guard guard(FLock);
        const std::size_t all = FSamples.size() / 2;
        return channel(FSamples, 2, 0, all - std::min(all, count), all);
    }
    // Waits for `more` frames after those there are now.
    bool waitForMore(std::size_t more) const {
        const std::size_t wanted = frames() + more;
        return waitUntil([&] { return frames() >= wanted; });
    }

private:
    mutable std::mutex FLock;
    Samples FSamples;
};

// The relay loop's mix, as an encoder would get it.
class MixLog : public EncoderOutput {
public:
    bool connected() const override { return true; }
    void write(const std::uint8_t* block, std::size_t bytes) override { log.add(block, bytes); }
    SoundLog log;
};

class LiveEffectsRigTest : public PulseRigFixture {};

// A stereo signal as it comes out of the chain.
Samples runThrough(EffectChain& chain, Samples sound) {
    chain.process(sound.data(), sound.size() / 2, 2);
    return sound;
}

double peak(const std::vector<double>& x) {
    double highest = 0.0;
    for (const double v : x)
        highest = std::max(highest, std::abs(v));
    return highest;
}

} // namespace

TEST(LiveEffects, SwitchesAreIdempotentAndACaptureRestartStartsWhatIsOnAfreshInItsPlace) {
    // An order of the DJ's, not the page's: the gain control first cuts the loud tone below full scale.
    const auto switchOn = [](LiveEffects& live) {
        live.setEqualizerGains({6, 0, 0, 0, 0, -6, 0, 0, 0, 12});
        live.setAgc(true);
        live.setEffect(LiveEffect::Reverb, true);
        live.setEqualizer(true);
        live.setEffect(LiveEffect::Distortion, true);
        live.setEffect(LiveEffect::Gargle, true);
        live.setEffect(LiveEffect::Chorus, true);
    };
    const Samples loud = sine(1000.0, 30000, kSecond / 10);
    const auto chain = std::make_shared<EffectChain>();
    {
        LiveEffects live(chain);
        switchOn(live);
        switchOn(live);
        live.setEffect(LiveEffect::Echo, true);
        EXPECT_EQ(chain->size(), 7u);
        live.setEffect(LiveEffect::Echo, false);
        live.setEffect(LiveEffect::Echo, false);
        EXPECT_FALSE(live.effectOn(LiveEffect::Echo));
        EXPECT_EQ(chain->size(), 6u);
        // The old device's sound fills the delays and sets the gain.
        runThrough(*chain, sine(440.0, 30000, kSecond));

        live.captureRestarted();
        EXPECT_EQ(chain->size(), 6u);
        EXPECT_TRUE(live.agcOn());
        EXPECT_TRUE(live.equalizerOn());
        for (const LiveEffect effect :
             {LiveEffect::Chorus, LiveEffect::Distortion, LiveEffect::Gargle, LiveEffect::Reverb})
            EXPECT_TRUE(live.effectOn(effect));
        EXPECT_FALSE(live.effectOn(LiveEffect::Echo));
        // The new device sounds as through the same effects switched on afresh in the same order.
        const auto fresh = std::make_shared<EffectChain>();
        LiveEffects reference(fresh);
        switchOn(reference);
        EXPECT_TRUE(runThrough(*chain, loud) == runThrough(*fresh, loud));
        live.setAgc(true);
        EXPECT_EQ(chain->size(), 6u);
    }
    EXPECT_EQ(chain->size(), 0u); // nothing stays on a chain the capture may keep
}

TEST(LiveEffects, TheRuntimeWithoutASoundServerTakesEveryCall) {
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/velmaru-test-socket");
    {
        AudioRuntime runtime;
        runtime.setLiveEffect(LiveEffect::Reverb, true);
        runtime.setLiveEqualizerGains({12, 0, 0, 0, 0, 0, 0, 0, 0, -12});
        runtime.setLiveEqualizer(true);
        runtime.setAgc(true);
        EXPECT_FALSE(runtime.switchCapture(0));
        runtime.setTestToneFrequency(1000);
        runtime.setTestToneVolume(150);
        runtime.startTestTone(3);
        runtime.startTestTone(42);
        runtime.stopTestTone();
        runtime.stopTestTone();
        runtime.shutdown();
        runtime.setLiveEffect(LiveEffect::Reverb, false);
        runtime.startTestTone(0);
    }
    if (previous.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}

TEST_F(LiveEffectsRigTest, EqualizerBoostsTheCapturedToneAndStaysOnAcrossACaptureSwitch) {
    TAudioGraph graph;
    // The rig's tone peaks at half scale: a quarter of it leaves room for 12 dB.
    graph.liveEffects()->attach(std::make_shared<VolumeEffect>(0.25), 1);
    LiveEffects live(graph.liveEffects());
    SoundLog log;
    const auto sink = [&](const std::uint8_t* data, std::size_t bytes) { log.add(data, bytes); };
    ASSERT_TRUE(graph.switchCapture(0, sink)); // the default source: the rig's 1 kHz tone
    ASSERT_TRUE(log.waitForMore(kSecond));
    const double flat = toneAmplitude(log.lastFrames(kSecond / 2), PulseRig::kToneHz);
    ASSERT_GT(flat, 3000.0);

    live.setEqualizerGains({0, 0, 0, 0, 0, 12, 0, 0, 0, 0});
    live.setEqualizer(true);
    ASSERT_TRUE(log.waitForMore(kSecond));
    EXPECT_NEAR(decibels(toneAmplitude(log.lastFrames(kSecond / 2), PulseRig::kToneHz) / flat), 12.0, 1.0);

    ASSERT_TRUE(graph.switchCapture(0, sink));
    live.captureRestarted();
    ASSERT_TRUE(log.waitForMore(kSecond));
    EXPECT_NEAR(decibels(toneAmplitude(log.lastFrames(kSecond / 2), PulseRig::kToneHz) / flat), 12.0, 1.0);
    graph.stopCapture();
}

// The gain control's box stays ticked and a latched effect stays down across a device switch: both
// go on acting on the new device's sound.
TEST_F(LiveEffectsRigTest, GainControlAndALatchedEffectActOnTheSoundAfterACaptureSwitch) {
    MixLog mix;
    AudioRuntime runtime;
    // The same tone as the default source, captured on another row.
    const int other =
        static_cast<int>(runtime.captureDeviceNames().indexOf(QStringLiteral("Monitor of Rig Other Output")));
    ASSERT_GE(other, 0);
    ASSERT_TRUE(runtime.switchCapture(0));
    runtime.setEncoderOutput(&mix);
    runtime.setAgc(true);
    runtime.setLiveEffect(LiveEffect::Gargle, true);
    ASSERT_TRUE(runtime.switchCapture(other + 1));

    // The gain control lifts the half-scale tone towards its target of 23170 after its 1 s delay;
    // untouched, it stays at 16384.
    const auto lastQuarter = [&] { return mix.log.lastFrames(kSecond / 4); };
    EXPECT_TRUE(waitUntil([&] { return peak(lastQuarter()) > 20000.0; })) << peak(lastQuarter());
    const std::vector<double> sound = lastQuarter();
    EXPECT_LE(peak(sound), 23200.0);
    // The tremolo sweeps the level from silence to full: a steady sine's RMS is 0.71 of its peak,
    // under the tremolo 0.41.
    EXPECT_NEAR(rms(sound) / peak(sound), 0.41, 0.05);
    runtime.setEncoderOutput(nullptr);
    runtime.shutdown();
}

TEST_F(LiveEffectsRigTest, TestToneReachesTheOutputDeviceButNotTheMix) {
    constexpr double kHz = 660.0;
    MixLog mix;
    SoundLog output;
    SoundServer listener;
    const auto monitor = listener.openCapture(
        "rig_out.monitor", [&](const std::uint8_t* data, std::size_t bytes) { output.add(data, bytes); });
    ASSERT_TRUE(monitor);
    {
        AudioRuntime runtime;
        const int silence =
            static_cast<int>(runtime.captureDeviceNames().indexOf(QStringLiteral("Rig Silence")));
        ASSERT_GE(silence, 0);
        ASSERT_TRUE(runtime.switchCapture(silence + 1));
        runtime.setEncoderOutput(&mix);
        runtime.setTestToneFrequency(kHz);
        runtime.setTestToneVolume(50);
        runtime.startTestTone(0);
        // The monitor may first hand over sound from before the tone: wait for the tone itself.
        EXPECT_TRUE(waitUntil([&] { return toneAmplitude(output.lastFrames(kSecond / 4), kHz) > 10000.0; }))
            << "volume 50 peaks at 16384";
        ASSERT_TRUE(mix.log.waitForMore(kSecond));
        runtime.stopTestTone();
        runtime.setEncoderOutput(nullptr);
        runtime.shutdown();
    }
    monitor->close();
    EXPECT_LT(toneAmplitude(mix.log.lastFrames(kSecond / 2), kHz), 30.0);
}
