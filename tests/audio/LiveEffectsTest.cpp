#include "audio/LiveEffects.h"
#include "audio/AudioRuntime.h"
#include "audio/EncoderOutput.h"
#include "audio/SoundServer.h"
#include "audio/effects/VolumeEffect.h"
#include "support/PulseRigFixture.h"
#include "support/Signals.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(LiveEffects, SwitchesAreIdempotentAndACaptureRestartKeepsOnlyTheEqualizer) {
    const auto chain = std::make_shared<EffectChain>();
    {
        LiveEffects live(chain);
        for (const LiveEffect effect : {LiveEffect::Chorus, LiveEffect::Distortion, LiveEffect::Echo,
                                        LiveEffect::Gargle, LiveEffect::Reverb}) {
            live.setEffect(effect, true);
            live.setEffect(effect, true);
            EXPECT_TRUE(live.effectOn(effect));
        }
        live.setEqualizer(true);
        live.setEqualizer(true);
        live.setAgc(true);
        live.setAgc(true);
        EXPECT_EQ(chain->size(), 7u);

        live.setEffect(LiveEffect::Echo, false);
        live.setEffect(LiveEffect::Echo, false);
        EXPECT_FALSE(live.effectOn(LiveEffect::Echo));
        EXPECT_EQ(chain->size(), 6u);

        live.captureRestarted();
        EXPECT_EQ(chain->size(), 1u);
        EXPECT_TRUE(live.equalizerOn());
        EXPECT_FALSE(live.agcOn());
        EXPECT_FALSE(live.effectOn(LiveEffect::Chorus));
        live.setAgc(true);
        EXPECT_EQ(chain->size(), 2u);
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

    live.captureRestarted();
    ASSERT_TRUE(graph.switchCapture(0, sink));
    ASSERT_TRUE(log.waitForMore(kSecond));
    EXPECT_NEAR(decibels(toneAmplitude(log.lastFrames(kSecond / 2), PulseRig::kToneHz) / flat), 12.0, 1.0);
    graph.stopCapture();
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
