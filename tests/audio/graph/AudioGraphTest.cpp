/*
 * Checks that the audio graph moves sound from the rig's sound server to a relay thread in
 * fixed-size blocks, and that it restarts capture on a device switch and stops cleanly. It also
 * checks that 16 kHz mono voice chat input is read from its mixer as 44.1 kHz stereo, and that
 * with no server the graph lists no devices and refuses to capture. Each capture callback copies
 * its buffer into a HeapBlock and posts it to the relay thread. The relay handler gathers the
 * blocks in CapturedBlocks under a mutex, because those threads are not the test's own.
 */
#include "audio/graph/AudioGraph.h"
#include "audio/relay/RelayThread.h"
#include "support/PulseRigFixture.h"
#include "support/WaitUntil.h"

#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <thread>

using namespace velmaru;
using velmaru::test::PulseRig;
using velmaru::test::PulseRigFixture;
using velmaru::test::waitUntil;

namespace {

// Strength of one frequency in the left channel of interleaved stereo samples.
double toneLevel(const std::vector<std::int16_t>& stereo, double hz) {
    // A single-bin Fourier sum: the left samples are correlated with a cosine and a sine at `hz`.
    // Dividing by the frame count gives half the amplitude of a pure tone, so a sine peaking at
    // 8000 reads about 4000.
    double re = 0, im = 0;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0;
        re += stereo[2 * i] * std::cos(phase);
        im += stereo[2 * i] * std::sin(phase);
    }
    return std::hypot(re, im) / static_cast<double>(frames);
}

// The relay thread's view of the capture: every block it was given, counted once.
struct CapturedBlocks {
    std::mutex lock;
    std::vector<std::size_t> sizes;
    std::vector<std::int16_t> samples;

    // block.size() counts bytes, so it holds size / 2 int16 samples.
    void take(const HeapBlock& block) {
        const std::lock_guard guard(lock);
        sizes.push_back(block.size());
        samples.insert(samples.end(), block.samples(), block.samples() + block.size() / 2);
    }
    std::size_t count() {
        const std::lock_guard guard(lock);
        return sizes.size();
    }
    void clear() {
        const std::lock_guard guard(lock);
        sizes.clear();
        samples.clear();
    }
};

bool waitForBlocks(CapturedBlocks& blocks, std::size_t count) {
    return waitUntil([&] { return blocks.count() >= count; });
}

class AudioGraphTest : public PulseRigFixture {};

} // namespace

TEST_F(AudioGraphTest, CapturedToneReachesTheRelayThreadBlockByBlock) {
    CapturedBlocks blocks;
    TRelayThread relay([&](HeapBlock& block) { blocks.take(block); });
    TAudioGraph graph;
    const QStringList names = graph.captureDeviceNames();
    ASSERT_TRUE(names.contains(QStringLiteral("Rig Silence")));

    // Row 0 is the server's default source: the monitor of the sink playing the rig's tone.
    ASSERT_TRUE(graph.switchCapture(0, [&](const std::uint8_t* data, std::size_t bytes) {
        relay.postBlock(HeapBlock::copyOf(data, bytes));
    }));
    // Each block of 17640 bytes is 4410 stereo frames, or 0.1 s. Twelve blocks is 1.2 s, which
    // guarantees the one-second tail taken below.
    ASSERT_TRUE(waitForBlocks(blocks, 12));
    {
        const std::lock_guard guard(blocks.lock);
        for (const std::size_t size : blocks.sizes)
            EXPECT_EQ(size, 17640u);
        EXPECT_EQ(blocks.samples.size(), blocks.sizes.size() * 17640 / 2);
        // The last second: strong at the tone, weak beside it.
        const std::vector<std::int16_t> tail(blocks.samples.end() - 88200, blocks.samples.end());
        // 1300 Hz serves as the neighbouring control frequency.
        EXPECT_GT(toneLevel(tail, PulseRig::kToneHz), 20 * toneLevel(tail, 1300));
    }

    // A device switch restarts capture on the new device.
    blocks.clear();
    // Row 0 is the default source, so each name's row is its list index plus one.
    const int silenceRow = static_cast<int>(names.indexOf(QStringLiteral("Rig Silence"))) + 1;
    ASSERT_TRUE(graph.switchCapture(silenceRow, [&](const std::uint8_t* data, std::size_t bytes) {
        relay.postBlock(HeapBlock::copyOf(data, bytes));
    }));
    ASSERT_TRUE(waitForBlocks(blocks, 5));
    graph.stopCapture();
    const std::size_t afterStop = blocks.count();
    // 300 ms would hold three more blocks if capture had gone on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(blocks.count(), afterStop); // nothing after the capture stopped
    const std::lock_guard guard(blocks.lock);
    // The last whole block came from the silent source and must be all zeros.
    EXPECT_TRUE(std::all_of(blocks.samples.end() - 17640, blocks.samples.end(),
                            [](std::int16_t s) { return s == 0; }));
}

TEST_F(AudioGraphTest, VoiceChatAt16kMonoComesOutAs44kStereo) {
    TAudioGraph graph;
    std::vector<std::int16_t> voice(16000);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] = static_cast<std::int16_t>(
            8000 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 16000));
    // put takes bytes: 16000 samples, one second of voice.
    graph.voiceChatInput()->put(voice.data(), voice.size() * 2);

    // Five output blocks of 8820 samples each (4410 stereo frames), half a second.
    std::vector<std::int16_t> out(4410 * 2 * 5);
    for (std::size_t block = 0; block < 5; ++block)
        ASSERT_EQ(
            graph.voiceChatMixer().read(reinterpret_cast<std::uint8_t*>(out.data() + block * 8820), 17640),
            17640u);
    for (std::size_t i = 0; i < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]) << i; // the same sound on both channels
    // Blocks 1 and 2 of the five.
    const std::vector<std::int16_t> middle(out.begin() + 8820, out.begin() + 8820 * 3);
    // toneLevel gives half the peak, so doubling it should give the 8000 written, within 5%.
    EXPECT_NEAR(toneLevel(middle, 1000) * 2, 8000, 400);
}

TEST(AudioGraphWithoutServer, RunsWithNoDevicesAndNoBlocks) {
    const QByteArray previous = qgetenv("PULSE_SERVER");
    // A socket path that cannot exist, so no server is reached; the previous value is put back
    // below.
    qputenv("PULSE_SERVER", "unix:/nonexistent/velmaru-test-socket");
    {
        TAudioGraph graph;
        EXPECT_TRUE(graph.captureDeviceNames().isEmpty());
        EXPECT_FALSE(
            graph.switchCapture(0, [](const std::uint8_t*, std::size_t) { FAIL() << "no block expected"; }));
        EXPECT_FALSE(graph.capturing());
    }
    // An empty previous value is handled as if the variable had been unset.
    if (previous.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}
