// The virtual mix against the rig's private sound server: what an output device plays reaches the
// loopback mixer through the device's monitor, converted to the broadcast format.
#include "audio/loopback/VirtualMix.h"
#include "audio/AudioRuntime.h"
#include "audio/graph/AudioGraph.h"
#include "support/PulseRigFixture.h"
#include "support/Signals.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::PulseRig;
using velmaru::test::PulseRigFixture;
using velmaru::test::waitUntil;

namespace {

class VirtualMixTest : public PulseRigFixture {
protected:
    OutputDevice device(const std::string& name) {
        const std::vector<OutputDevice> devices = mix.devices();
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&](const OutputDevice& device) { return device.name == name; });
        if (found == devices.end()) {
            ADD_FAILURE() << "no output device " << name;
            return {};
        }
        return *found;
    }

    // Waits until the capture has pushed `ms` of sound, the rig's first silent seconds allowing.
    bool captured(const std::shared_ptr<const PushStream>& input, int ms) {
        const auto bytes = static_cast<std::size_t>(input->format().sampleRate / 1000 * ms *
                                                    input->format().bytesPerFrame());
        return waitUntil([&] { return input->queued() >= bytes; });
    }

    // What the relay thread would pull: `frames` stereo frames at 44.1 kHz.
    test::Samples mixed(std::size_t frames) {
        test::Samples out(frames * 2);
        const std::size_t bytes = out.size() * sizeof(std::int16_t);
        EXPECT_EQ(graph.loopbackMixer().read(reinterpret_cast<std::uint8_t*>(out.data()), bytes), bytes);
        return out;
    }

    TAudioGraph graph;
    VirtualMix mix{graph.server(), graph.loopbackMixer()};
};

} // namespace

TEST_F(VirtualMixTest, AnOutputsToneReachesTheLoopbackMixerAs44kStereo) {
    // 48 kHz mono, playing 440 Hz at half scale.
    const OutputDevice low = device("rig_low");
    ASSERT_EQ(low.format, (AudioFormat{48000, 1}));
    ASSERT_TRUE(mix.switchOn(low));
    EXPECT_TRUE(mix.isOn());
    const std::shared_ptr<const PushStream> input = mix.input();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->format(), low.format); // captured as the device plays it
    EXPECT_EQ(graph.loopbackMixer().sourceCount(), 1u);
    ASSERT_TRUE(captured(input, 1100));

    const test::Samples second = mixed(44100);
    for (std::size_t frame = 0; frame < 44100; ++frame)
        ASSERT_EQ(second[2 * frame], second[2 * frame + 1]) << frame; // mono on both channels
    // A wrong rate would move the tone away from 440 Hz.
    const std::vector<double> left = test::channel(second, 2, 0, 4410, 44100);
    EXPECT_NEAR(test::toneAmplitude(left, PulseRig::kLowToneHz), 16384, 1600);
    EXPECT_LT(test::toneAmplitude(left, 400), 400);
    EXPECT_LT(test::toneAmplitude(left, 480), 400);

    mix.switchOff();
    EXPECT_FALSE(mix.isOn());
    EXPECT_FALSE(mix.input());
    EXPECT_EQ(graph.loopbackMixer().sourceCount(), 0u);
    std::uint8_t none[4] = {};
    EXPECT_EQ(graph.loopbackMixer().read(none, sizeof none), 0u); // nothing mixed any more
}

TEST_F(VirtualMixTest, OffThenOnCapturesAfreshIntoANewStream) {
    const OutputDevice other = device("rig_other");
    ASSERT_TRUE(mix.switchOn(other));
    const std::shared_ptr<const PushStream> first = mix.input();
    ASSERT_TRUE(captured(first, 100));
    mix.switchOff();
    const std::size_t leftInFirst = first->queued();

    ASSERT_TRUE(mix.switchOn(other));
    const std::shared_ptr<const PushStream> second = mix.input();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(graph.loopbackMixer().sourceCount(), 1u);
    ASSERT_TRUE(captured(second, 500));
    EXPECT_EQ(first->queued(), leftInFirst); // its capture ended at the switch-off

    const test::Samples sound = mixed(22050);
    EXPECT_NEAR(test::toneAmplitude(test::channel(sound, 2, 0, 0, 22050), PulseRig::kToneHz), 16384, 1600);
}

TEST_F(VirtualMixTest, AnOutputThatDisappearsEndsTheCaptureWithANotice) {
    const std::optional<QString> module =
        rig->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=rig_gone")});
    ASSERT_TRUE(module);
    QStringList lost;
    QObject::connect(&mix, &VirtualMix::deviceLost, [&](const QString& name) { lost << name; });
    ASSERT_TRUE(mix.switchOn(device("rig_gone")));

    ASSERT_TRUE(rig->pactl({QStringLiteral("unload-module"), *module}));
    ASSERT_TRUE(waitUntil([&] { return !lost.isEmpty(); }, 5s));
    EXPECT_EQ(lost, QStringList{QStringLiteral("rig_gone")});
    EXPECT_FALSE(mix.isOn());
    EXPECT_EQ(graph.loopbackMixer().sourceCount(), 0u);

    // The remaining devices are captured as before.
    EXPECT_TRUE(mix.switchOn(device("rig_other")));
}

TEST_F(VirtualMixTest, TheRuntimesMixEndsWithItsSoundThreads) {
    AudioRuntime runtime;
    ASSERT_TRUE(runtime.virtualMix());
    ASSERT_TRUE(runtime.virtualMix()->switchOn(device("rig_other")));
    const std::shared_ptr<const PushStream> input = runtime.virtualMix()->input();
    ASSERT_TRUE(captured(input, 100));
    runtime.shutdown();
    EXPECT_FALSE(runtime.virtualMix());
    // Neither the capture nor the mixer holds the stream any more.
    EXPECT_EQ(input.use_count(), 1);
}
