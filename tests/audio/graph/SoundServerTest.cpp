/*
 * Tests the audio stack with and without a sound server. Without one, it checks EffectChain
 * ordering and edits from another thread, VolumeEffect rounding, ToneGenerator waveforms, and a
 * SoundServer whose address leads nowhere. Against the PulseRigFixture daemon, it checks device
 * listing, capture block size and pace, effects run on captured blocks, close and reopen, a
 * disappearing device, playback heard through an output's monitor, and finally a killed server.
 * BlockLog collects capture callbacks with their arrival times and lets a test wait for a block
 * matching a condition. amplitudeAt and carriesTone judge tones from single DFT bins.
 */
#include "audio/graph/SoundServer.h"
#include "audio/effects/VolumeEffect.h"
#include "audio/graph/PushStream.h"
#include "support/PulseRigFixture.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

using namespace velmaru;
using velmaru::test::PulseRig;
using velmaru::test::PulseRigFixture;
using velmaru::test::waitUntil;
using namespace std::chrono_literals;

namespace {

using Samples = std::vector<std::int16_t>;
using Clock = std::chrono::steady_clock;

// Blocks a capture delivered, with their arrival times.
class BlockLog {
public:
    // The callback keeps a raw this, so the log must outlive every capture given it. Tests declare
    // the log first, so it is destroyed after the capture.
    CaptureChannel::BlockCallback callback() {
        return [this](const std::uint8_t* data, std::size_t bytes) { add(data, bytes); };
    }

    // Waits up to `timeout` until a block satisfies `wanted`; returns that block's index.
    std::optional<std::size_t> waitFor(const std::function<bool(std::size_t index, const Samples&)>& wanted,
                                       std::chrono::milliseconds timeout) {
        // wanted runs with FLock held, so it must not call this log's accessors, which take the
        // same mutex. next carries on across wakeups, so blocks already checked are not checked
        // again.
        std::unique_lock lock(FLock);
        std::size_t next = 0;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            for (; next < FBlocks.size(); ++next)
                if (wanted(next, FBlocks[next]))
                    return next;
            // On timeout it returns only if no block arrived during the last wait; any such blocks
            // are checked first.
            if (FArrived.wait_until(lock, deadline) == std::cv_status::timeout && next == FBlocks.size())
                return std::nullopt;
        }
    }
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout) {
        // Indices start at 0, so index + 1 >= count holds once count blocks exist. For example, a
        // count of 12 is met at index 11.
        return waitFor([count](std::size_t index, const Samples&) { return index + 1 >= count; }, timeout)
            .has_value();
    }

    // Returns copies, so callers can use them without holding the lock while more blocks arrive.
    std::vector<Samples> blocks() const {
        const std::lock_guard guard(FLock);
        return FBlocks;
    }
    std::vector<std::size_t> sizes() const {
        const std::lock_guard guard(FLock);
        return FSizes;
    }
    std::vector<Clock::time_point> times() const {
        const std::lock_guard guard(FLock);
        return FTimes;
    }

private:
    void add(const std::uint8_t* data, std::size_t bytes) {
        // Copies before taking the lock, so the capture callback holds the lock only briefly. An
        // odd trailing byte is dropped from the samples but still counted in FSizes.
        Samples samples(bytes / sizeof(std::int16_t));
        std::memcpy(samples.data(), data, samples.size() * sizeof(std::int16_t));
        const std::lock_guard guard(FLock);
        FBlocks.push_back(std::move(samples));
        FSizes.push_back(bytes);
        FTimes.push_back(Clock::now());
        FArrived.notify_all();
    }

    mutable std::mutex FLock;
    std::condition_variable FArrived;
    std::vector<Samples> FBlocks;
    std::vector<std::size_t> FSizes;
    std::vector<Clock::time_point> FTimes;
};

// Amplitude of `hz` in one channel of interleaved samples (a single DFT bin).
double amplitudeAt(const Samples& samples, int channels, int channel, int rate, double hz) {
    std::complex<double> sum;
    std::size_t count = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size();
         i += static_cast<std::size_t>(channels)) {
        const double angle = -2.0 * std::numbers::pi * hz * static_cast<double>(count++) / rate;
        sum += static_cast<double>(samples[i]) * std::polar(1.0, angle);
    }
    return count ? 2.0 * std::abs(sum) / static_cast<double>(count) : 0.0;
}

// Every channel carries a clear tone of `hz`, ten times stronger than at neighbouring frequencies.
::testing::AssertionResult carriesTone(const Samples& samples, AudioFormat format, double hz) {
    for (int channel = 0; channel < format.channels; ++channel) {
        const double tone = amplitudeAt(samples, format.channels, channel, format.sampleRate, hz);
        const double beside =
            std::max(amplitudeAt(samples, format.channels, channel, format.sampleRate, hz * 0.75),
                     amplitudeAt(samples, format.channels, channel, format.sampleRate, hz * 1.3));
        // A channel fails if the tone is under 1000, or less than ten times the stronger of the
        // bins at 0.75 and 1.3 times hz.
        if (tone < 1000.0 || tone < 10.0 * beside)
            return ::testing::AssertionFailure()
                   << "channel " << channel << ": " << tone << " at " << hz << " Hz, " << beside << " beside";
    }
    return ::testing::AssertionSuccess();
}

// Concatenates blocks from first up to end, exclusive.
Samples joined(const std::vector<Samples>& blocks, std::size_t first, std::size_t end) {
    Samples all;
    for (std::size_t i = first; i < end; ++i)
        all.insert(all.end(), blocks[i].begin(), blocks[i].end());
    return all;
}

// Returns the largest absolute sample. Casting to int first lets -32768 give 32768.
int peakOf(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

// Records the peak of every block it sees.
class PeakProbe : public AudioEffect {
public:
    // Runs on the capture thread while the test reads peaks(), hence the lock.
    void process(std::int16_t* samples, std::size_t frames, int channels) override {
        const std::lock_guard guard(FLock);
        FPeaks.push_back(peakOf(samples, frames * static_cast<std::size_t>(channels)));
    }
    std::vector<int> peaks() const {
        const std::lock_guard guard(FLock);
        return FPeaks;
    }

private:
    mutable std::mutex FLock;
    std::vector<int> FPeaks;
};

// Notes its name in a shared list each time it runs.
class OrderProbe : public AudioEffect {
public:
    // Appends to the caller's vector by reference without a lock, so it suits only tests that call
    // process on the same thread.
    OrderProbe(std::vector<char>& calls, char name) : FCalls(calls), FName(name) {}
    void process(std::int16_t*, std::size_t, int) override { FCalls.push_back(FName); }

private:
    std::vector<char>& FCalls;
    char FName;
};

// Points PULSE_SERVER elsewhere for one scope.
class ServerOverride {
public:
    // Saves the previous value and whether it was set at all, so the destructor can restore it or
    // unset it.
    explicit ServerOverride(const QByteArray& address)
        : FPrevious(qgetenv("PULSE_SERVER")), FWasSet(qEnvironmentVariableIsSet("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", address);
    }
    ~ServerOverride() {
        if (FWasSet)
            qputenv("PULSE_SERVER", FPrevious);
        else
            qunsetenv("PULSE_SERVER");
    }

private:
    QByteArray FPrevious;
    bool FWasSet;
};

constexpr auto kBlockWait = 8s; // generous: the rig may share two cores with a sanitizer build

} // namespace

// ---- Without a sound server ----------------------------------------------------------------------

TEST(EffectChain, RunsHigherPrioritiesFirstAndEqualOnesInAttachOrderAndAReplacementInItsPlace) {
    std::vector<char> calls;
    EffectChain chain;
    // Priorities here are a 0, b 5, c 0, d 5 and e -3, giving the order b d a c e: higher
    // priorities first, ties in attach order.
    chain.attach(std::make_shared<OrderProbe>(calls, 'a'), 0);
    chain.attach(std::make_shared<OrderProbe>(calls, 'b'), 5);
    const auto c = std::make_shared<OrderProbe>(calls, 'c');
    chain.attach(c, 0);
    const auto d = std::make_shared<OrderProbe>(calls, 'd');
    chain.attach(d, 5);
    chain.attach(std::make_shared<OrderProbe>(calls, 'e'), -3);
    std::int16_t sample = 0;
    chain.process(&sample, 1, 1);
    EXPECT_EQ(calls, (std::vector<char>{'b', 'd', 'a', 'c', 'e'}));

    EXPECT_TRUE(chain.detach(c.get()));
    // A second detach finds nothing and returns false.
    EXPECT_FALSE(chain.detach(c.get()));
    calls.clear();
    chain.process(&sample, 1, 1);
    EXPECT_EQ(calls, (std::vector<char>{'b', 'd', 'a', 'e'}));
    EXPECT_EQ(chain.size(), 4u);

    // A replacement takes the place and priority of the effect it replaces.
    const auto f = std::make_shared<OrderProbe>(calls, 'f');
    EXPECT_TRUE(chain.replace(d.get(), f));
    EXPECT_FALSE(chain.replace(d.get(), f));
    // g has the same priority as f but runs after it, because f holds d's earlier place.
    chain.attach(std::make_shared<OrderProbe>(calls, 'g'), 5);
    calls.clear();
    chain.process(&sample, 1, 1);
    EXPECT_EQ(calls, (std::vector<char>{'b', 'f', 'g', 'a', 'e'}));
    EXPECT_EQ(chain.size(), 5u);
}

TEST(EffectChain, EditsWhileAnotherThreadRunsTheChainAreSafe) {
    EffectChain chain;
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        std::int16_t samples[64] = {};
        while (!stop.load())
            chain.process(samples, 32, 2);
    });
    // Even i are detached at once and odd i stay, some replaced in place, so 1000 remain. The
    // capture thread runs the chain the whole time.
    for (int i = 0; i < 2000; ++i) {
        auto effect = std::make_shared<VolumeEffect>(0.5);
        chain.attach(effect, i % 3);
        if (i % 2 == 0)
            chain.detach(effect.get());
        else if (i % 4 == 1)
            chain.replace(effect.get(), std::make_shared<VolumeEffect>(0.25));
    }
    stop = true;
    capture.join();
    EXPECT_EQ(chain.size(), 1000u);
}

TEST(VolumeEffect, ScalesRoundingTiesToEvenAndClamps) {
    struct Case {
        double gain;
        std::int16_t in;
        std::int16_t out;
    };
    // 0.5 × 3 = 1.5 and 0.5 × 5 = 2.5 both round to the even 2. 2 × 20000 clamps to 32767, and 2 ×
    // -20000 clamps to -32768.
    const Case cases[] = {{0.5, 3, 2},         {0.5, 5, 2},           {0.5, -3, -2},  {0.5, -5, -2},
                          {2.0, 20000, 32767}, {2.0, -20000, -32768}, {0.0, 1234, 0}, {1.0, -32768, -32768}};
    for (const Case& c : cases) {
        VolumeEffect volume(c.gain);
        std::int16_t frame[2] = {c.in, c.in};
        volume.process(frame, 1, 2);
        EXPECT_EQ(frame[0], c.out) << c.gain << " * " << c.in;
        EXPECT_EQ(frame[1], c.out) << c.gain << " * " << c.in;
    }
}

TEST(ToneGenerator, DrawsEachWaveformOnEveryChannel) {
    struct Case {
        Waveform waveform;
        std::int16_t quarterCycle[4];
    };
    // A quarter of the sample rate: each sample is a quarter cycle further.
    const Case cases[] = {{Waveform::Sine, {0, 32767, 0, -32767}},
                          {Waveform::Square, {32767, 32767, -32767, -32767}},
                          {Waveform::Triangle, {-32767, 0, 32767, 0}},
                          {Waveform::Sawtooth, {-32767, -16384, 0, 16384}}};
    for (const Case& c : cases) {
        ToneGenerator tone(AudioFormat{44100, 2}, c.waveform, 44100 / 4.0, 1.0);
        std::int16_t samples[16];
        // Asks for three bytes more than the array holds. Only whole frames are written, so
        // exactly sizeof samples comes back.
        ASSERT_EQ(tone.read(reinterpret_cast<std::uint8_t*>(samples), sizeof samples + 3), sizeof samples);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(samples[2 * i], c.quarterCycle[i % 4])
                << static_cast<int>(c.waveform) << " sample " << i;
            EXPECT_EQ(samples[2 * i + 1], samples[2 * i]);
        }
    }
}

TEST(ToneGenerator, NoiseStaysWithinTheVolumeAndVaries) {
    ToneGenerator tone(AudioFormat{44100, 1}, Waveform::Noise, 1000.0, 0.25);
    Samples samples(4410);
    tone.read(reinterpret_cast<std::uint8_t*>(samples.data()), samples.size() * 2);
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    // Volume 0.25 bounds the noise to ±8192, and over 4410 samples it must reach past ±4000 on
    // both sides.
    EXPECT_GE(*low, -8192);
    EXPECT_LE(*high, 8192);
    EXPECT_LT(*low, -4000);
    EXPECT_GT(*high, 4000);
}

TEST(SoundServerUnreachable, IsNotConnectedListsNothingAndOpensNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The socket path lies inside a fresh, empty folder, so nothing listens there.
    const ServerOverride missing("unix:" + folder.filePath(QStringLiteral("missing")).toUtf8());
    QElapsedTimer elapsed;
    elapsed.start();
    {
        SoundServer server;
        EXPECT_FALSE(server.connected());
        EXPECT_TRUE(server.captureDevices().empty());
        EXPECT_TRUE(server.outputDevices().empty());
        EXPECT_FALSE(server.openCapture({}, [](const std::uint8_t*, std::size_t) {}));
        EXPECT_FALSE(server.openPlayback(std::make_shared<ToneGenerator>()));
    }
    EXPECT_LT(elapsed.elapsed(), 5000); // a bounded wait, not a hang
}

// ---- Against the rig's private daemon ----------------------------------------------------------------

class SoundServerTest : public PulseRigFixture {
protected:
    void SetUp() override {
        PulseRigFixture::SetUp();
        // Returns before asserting a connection when the fixture skipped the test or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(server.connected());
    }

    SoundServer server;
};

TEST_F(SoundServerTest, ListsTheRigsDevicesInTheServersOrder) {
    std::vector<std::pair<std::string, std::string>> sources;
    for (const CaptureDevice& device : server.captureDevices())
        sources.emplace_back(device.name, device.description);
    // The expected order is the server's own listing: the three output monitors first, then the
    // rig's two sources.
    EXPECT_EQ(sources, (std::vector<std::pair<std::string, std::string>>{
                           {"rig_out.monitor", "Monitor of Rig Output"},
                           {"rig_other.monitor", "Monitor of Rig Other Output"},
                           {"rig_low.monitor", "Monitor of Rig Low Output"},
                           {"rig_silence", "Rig Silence"},
                           {"rig_sine", "Rig Tone"}}));

    const std::vector<OutputDevice> sinks = server.outputDevices();
    ASSERT_EQ(sinks.size(), 3u);
    const std::tuple<std::string, std::string, std::string, AudioFormat> expected[] = {
        {"rig_out", "Rig Output", "rig_out.monitor", {44100, 2}},
        {"rig_other", "Rig Other Output", "rig_other.monitor", {44100, 2}},
        {"rig_low", "Rig Low Output", "rig_low.monitor", {48000, 1}}};
    for (std::size_t i = 0; i < sinks.size(); ++i)
        EXPECT_EQ(std::tie(sinks[i].name, sinks[i].description, sinks[i].monitorSource, sinks[i].format),
                  expected[i]);
}

TEST_F(SoundServerTest, CapturesTheDefaultDeviceInWholeBlocksAtTheSoundsPace) {
    BlockLog log;
    // An empty name opens the default device, whose format must be 44100 Hz stereo.
    const auto capture = server.openCapture({}, log.callback());
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->active());
    EXPECT_EQ(capture->format(), (AudioFormat{44100, 2}));
    ASSERT_TRUE(log.waitForCount(12, kBlockWait));
    capture->close();

    for (const std::size_t bytes : log.sizes())
        EXPECT_EQ(bytes, static_cast<std::size_t>(audio_block::kCaptureBytes));
    // Ten blocks hold one second of sound and take about a second to arrive, not a burst.
    const std::vector<Clock::time_point> times = log.times();
    // Measures from block 1 to block 11, which is ten intervals, leaving out block 0's arrival.
    const auto tenBlocks = std::chrono::duration_cast<std::chrono::milliseconds>(times[11] - times[1]);
    EXPECT_GT(tenBlocks.count(), 500);
    EXPECT_LT(tenBlocks.count(), 2000);
    // Blocks 2 to 11 are checked for the rig's tone, skipping the first two.
    EXPECT_TRUE(carriesTone(joined(log.blocks(), 2, 12), AudioFormat{44100, 2}, PulseRig::kToneHz));
}

TEST_F(SoundServerTest, CapturesAnOutputsMonitorInTheOutputsOwnFormat) {
    const std::vector<OutputDevice> sinks = server.outputDevices();
    const auto low =
        std::find_if(sinks.begin(), sinks.end(), [](const OutputDevice& d) { return d.name == "rig_low"; });
    ASSERT_NE(low, sinks.end());
    BlockLog log;
    // One twentieth of a second in frames, times the frame size. At 48000 Hz that is 2400 frames.
    const std::size_t fiftyMs =
        static_cast<std::size_t>(low->format.sampleRate / 20 * low->format.bytesPerFrame());
    const auto capture =
        server.openCapture(low->monitorSource, log.callback(), CaptureOptions{low->format, fiftyMs, {}, {}});
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->blockBytes(), fiftyMs);
    ASSERT_TRUE(log.waitForCount(12, kBlockWait));
    capture->close();

    for (const std::size_t bytes : log.sizes())
        EXPECT_EQ(bytes, fiftyMs);
    EXPECT_TRUE(carriesTone(joined(log.blocks(), 2, 12), low->format, PulseRig::kLowToneHz));
}

TEST_F(SoundServerTest, EffectsRunInPriorityOrderBeforeTheCallbackAndDetachWhileCapturing) {
    const auto before = std::make_shared<PeakProbe>();
    const auto volume = std::make_shared<VolumeEffect>(0.5);
    const auto after = std::make_shared<PeakProbe>();
    const auto effects = std::make_shared<EffectChain>();
    // Attached out of order: before (10) runs first, volume (0) next, and after (-1) last.
    effects->attach(after, -1);
    effects->attach(before, 10);
    effects->attach(volume, 0);
    BlockLog log;
    const auto capture =
        server.openCapture({}, log.callback(), CaptureOptions{{}, audio_block::kCaptureBytes, effects, {}});
    ASSERT_TRUE(capture);
    ASSERT_TRUE(log.waitForCount(5, kBlockWait));

    // Every block went through the probe, the volume and the probe again, then to the callback.
    // Read in reverse order of the pipeline, so each list holds at least the blocks of the previous.
    const std::vector<Samples> blocks = log.blocks();
    const std::vector<int> halved = after->peaks();
    const std::vector<int> first = before->peaks();
    ASSERT_GE(halved.size(), blocks.size());
    ASSERT_GE(first.size(), halved.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Each block's peak after the 0.5 volume is its earlier peak halved and rounded, and the
        // callback sees that halved block.
        EXPECT_EQ(halved[i], static_cast<int>(std::rint(first[i] / 2.0))) << "block " << i;
        EXPECT_EQ(peakOf(blocks[i].data(), blocks[i].size()), halved[i]) << "block " << i;
    }
    // A peak over 10000 shows the blocks carry real sound, not silence that would pass the halving
    // check trivially.
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 10000);

    // Detached while blocks keep flowing; three more blocks are then awaited.
    ASSERT_TRUE(effects->detach(volume.get()));
    const std::size_t detached = log.blocks().size();
    ASSERT_TRUE(log.waitForCount(detached + 3, kBlockWait));
    const std::vector<int> untouched = after->peaks();
    const std::vector<int> whole = before->peaks();
    ASSERT_GE(whole.size(), untouched.size());
    // The newest block seen by after has the same peak as the one before saw at that index, so the
    // volume no longer runs.
    EXPECT_EQ(untouched.back(), whole[untouched.size() - 1]);
    EXPECT_GT(untouched.back(), 10000);
}

TEST_F(SoundServerTest, NoCallbackAfterCloseAndReopeningOnAnotherDeviceKeepsTheEffects) {
    auto received = std::make_unique<std::atomic<int>>(0);
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
    auto capture = server.openCapture(
        "rig_other.monitor", [&, counter = received.get()](const std::uint8_t*, std::size_t) {
            if (closed.load())
                ++late;
            ++*counter; // freed right after close: a late call would be caught by the address sanitizer
        });
    ASSERT_TRUE(capture);
    const auto volume = std::make_shared<VolumeEffect>(0.5);
    capture->effects()->attach(volume, 0);
    // At least two callbacks must arrive before the capture is closed.
    ASSERT_TRUE(waitUntil([&] { return received->load() >= 2; }, kBlockWait));
    capture->close();
    closed = true;
    received.reset();
    EXPECT_FALSE(capture->active());
    // Leaves 300 ms for a late callback to show up in late.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(late.load(), 0);

    BlockLog log;
    // The same chain, with the volume still attached, is passed to the new capture.
    const std::shared_ptr<EffectChain> effects = capture->effects();
    // The empty format makes the capture deliver 44100 Hz stereo even from rig_low's monitor, as
    // the tone check below expects.
    capture = server.openCapture("rig_low.monitor", log.callback(),
                                 CaptureOptions{{}, audio_block::kCaptureBytes, effects, {}});
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->effects(), effects);
    ASSERT_TRUE(log.waitForCount(8, kBlockWait));
    const Samples sound = joined(log.blocks(), 2, 8);
    EXPECT_TRUE(carriesTone(sound, AudioFormat{44100, 2}, PulseRig::kLowToneHz));
    // The rig's tones peak at half scale; halved again by the kept volume effect.
    EXPECT_NEAR(peakOf(sound.data(), sound.size()), 8192, 200);
}

TEST_F(SoundServerTest, UnknownDeviceOpensNothingAndADeviceThatDisappearsEndsItsCapture) {
    EXPECT_FALSE(server.openCapture("rig_missing", [](const std::uint8_t*, std::size_t) {}));

    const std::optional<QString> module =
        rig->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=rig_temp")});
    ASSERT_TRUE(module);
    BlockLog log;
    const auto capture = server.openCapture("rig_temp.monitor", log.callback());
    ASSERT_TRUE(capture);
    EXPECT_TRUE(capture->active());
    ASSERT_TRUE(rig->pactl({QStringLiteral("unload-module"), *module}));
    // Unloading removes the sink and its monitor, and the capture must turn inactive within 5 s.
    EXPECT_TRUE(waitUntil([&] { return !capture->active(); }, 5s));
}

// A source playing into rig_out while its monitor is captured.
struct MonitoredPlayback {
    BlockLog log;
    std::unique_ptr<CaptureChannel> capture;
    std::unique_ptr<PlaybackStream> playback;

    // Members are built in declaration order, so log exists before capture receives its callback.
    // log is also destroyed after capture.
    MonitoredPlayback(const SoundServer& server, std::shared_ptr<AudioSource> source)
        : capture(server.openCapture("rig_out.monitor", log.callback())),
          playback(server.openPlayback(std::move(source), "rig_out")) {}

    // The index of the first block carrying the tone.
    std::optional<std::size_t> heard(double hz) {
        return log.waitFor(
            [hz](std::size_t, const Samples& block) {
                // Each block is judged on its own, as 44100 Hz stereo.
                return carriesTone(block, {44100, 2}, hz);
            },
            kBlockWait);
    }
};

TEST_F(SoundServerTest, APushStreamPlaysFallsSilentWhenItRunsDryAndPlaysAgainWhenPushedTo) {
    const auto stream = std::make_shared<PushStream>(AudioFormat{44100, 2});
    // Generates ten blocks of a half-volume sine on a separate thread and joins it, so the stream
    // is fed from a thread other than the test's.
    const auto push = [&](double hz) {
        std::thread producer([&] {
            ToneGenerator tone(AudioFormat{44100, 2}, Waveform::Sine, hz, 0.5);
            std::vector<std::uint8_t> chunk(audio_block::kCaptureBytes);
            for (int i = 0; i < 10; ++i) {
                tone.read(chunk.data(), chunk.size());
                stream->put(chunk.data(), chunk.size());
            }
        });
        producer.join();
    };
    push(660.0);

    MonitoredPlayback played(server, stream);
    ASSERT_TRUE(played.capture);
    ASSERT_TRUE(played.playback);
    EXPECT_TRUE(played.playback->active());
    const std::optional<std::size_t> tone = played.heard(660.0);
    ASSERT_TRUE(tone);
    // A block with peak 0 after the tone shows the stream ran dry and played silence.
    EXPECT_TRUE(played.log.waitFor(
        [tone](std::size_t index, const Samples& block) {
            return index > *tone && peakOf(block.data(), block.size()) == 0;
        },
        kBlockWait));
    // Running dry does not end playback, and nothing is left queued.
    EXPECT_TRUE(played.playback->active());
    EXPECT_EQ(stream->queued(), 0u);

    // Dry for a while, the stream wakes for the next push by itself.
    push(880.0);
    EXPECT_TRUE(played.heard(880.0));
}

TEST_F(SoundServerTest, AToneGeneratorPlaysOnTheOutputDevice) {
    const auto tone = std::make_shared<ToneGenerator>(AudioFormat{44100, 2}, Waveform::Sine, 440.0, 0.5);
    MonitoredPlayback played(server, tone);
    ASSERT_TRUE(played.capture);
    ASSERT_TRUE(played.playback);
    EXPECT_TRUE(played.heard(440.0));
    // The frequency changes while the tone is playing, and the next blocks must carry 880 Hz.
    tone->setFrequency(880.0);
    EXPECT_TRUE(played.heard(880.0));
}

// ---- A server that dies ------------------------------------------------------------------------------

// The suite's own rig, as the test kills it.
class SoundServerLoss : public PulseRigFixture {};

TEST_F(SoundServerLoss, AKilledServerEndsCaptureAndPlaybackQuietly) {
    BlockLog log;
    SoundServer server;
    const auto capture = server.openCapture({}, log.callback());
    // A default ToneGenerator is played on the default output.
    const auto playback = server.openPlayback(std::make_shared<ToneGenerator>(), {});
    ASSERT_TRUE(capture);
    ASSERT_TRUE(playback);
    ASSERT_TRUE(log.waitForCount(2, kBlockWait));

    rig->kill();
    // Both streams must end on their own within 5 s. The server then reports no connection and no
    // devices, and refuses to open a capture.
    EXPECT_TRUE(waitUntil([&] { return !capture->active() && !playback->active(); }, 5s));
    EXPECT_FALSE(server.connected());
    EXPECT_TRUE(server.captureDevices().empty());
    EXPECT_FALSE(server.openCapture({}, log.callback()));
}
