#include "audio/relay/SoundFilterSlot.h"

#include "audio/relay/RelayMixer.h"
#include "audio/relay/RelayThread.h"
#include "audio/relay/ThreadSyncs.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::waitUntil;

namespace {

using Samples = std::vector<std::int16_t>;

Samples noise(std::size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-20000, 20000);
    Samples s(frames * 2);
    for (auto& v : s)
        v = static_cast<std::int16_t>(dist(rng));
    return s;
}

Samples through(SoundFilterSlot& slot, Samples block) {
    slot.process(block.data(), block.size() / 2);
    return block;
}

Samples through(TIIRCascader& filter, Samples block) {
    filter.Processing(block.data(), block.size() / 2);
    return block;
}

TIIRCascader designedFor(int rate) {
    TIIRCascader filter = makeSoundFilter();
    designSoundFilter(filter, rate);
    return filter;
}

} // namespace

TEST(SoundFilterSlot, RunsThePublishedFilterAcrossBlocksAndNothingOnceCleared) {
    const Samples first = noise(1000, 1), second = noise(1000, 2);
    SoundFilterSlot slot;
    EXPECT_FALSE(slot.active());
    EXPECT_EQ(through(slot, first), first);

    slot.design(32000);
    EXPECT_TRUE(slot.active());
    TIIRCascader reference = designedFor(32000);
    EXPECT_EQ(through(slot, first), through(reference, first));
    EXPECT_EQ(through(slot, second), through(reference, second)); // the history runs on

    slot.clear();
    EXPECT_FALSE(slot.active());
    EXPECT_EQ(through(slot, second), second);

    // A new design starts from fresh history, as a new filter does.
    slot.design(22050);
    TIIRCascader fresh = designedFor(22050);
    EXPECT_EQ(through(slot, second), through(fresh, second));

    // Any cascade can be published, and replacing one needs no clear in between.
    TIIRCascader highPass = makeSubsonicFilter();
    slot.publish(std::make_unique<TIIRCascader>(highPass));
    EXPECT_EQ(through(slot, first), through(highPass, first));
}

// A real relay thread mixes blocks that a capture thread of its own posts at a fast pace, while the
// main thread publishes and clears sound filters again and again. Each block reaches the encoder
// either exactly as it came (no filter) or band-limited by one whole filter: never a half-built one.
// The input is a 350 Hz sine plus a tone at the Nyquist frequency, which every sound filter removes
// completely. With a wait bound of 0 a filter replaced while the relay thread is inside it is kept
// rather than freed.
namespace {

constexpr std::size_t kFrames = 1008;       // 8 periods of the sine: blocks join seamlessly
constexpr double kSinePeriodFrames = 126.0; // 350 Hz
constexpr int kSineAmplitude = 8000;
constexpr int kNyquistAmplitude = 4000;
constexpr int kBlocksToPost = 1500;
constexpr int kMaxSineStep = 420; // 8000 * 2 pi / 126, rounded up
constexpr std::size_t kSettlingFrames = 64;

Samples relayInput() {
    Samples s(kFrames * 2);
    for (std::size_t i = 0; i < kFrames; ++i) {
        const double sine =
            kSineAmplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / kSinePeriodFrames);
        const int nyquist = i % 2 ? -kNyquistAmplitude : kNyquistAmplitude;
        s[2 * i] = s[2 * i + 1] = static_cast<std::int16_t>(std::lround(sine) + nyquist);
    }
    return s;
}

// Sorts what the relay thread hands the encoder, on the relay thread.
class SortingEncoder : public EncoderOutput {
public:
    explicit SortingEncoder(Samples input) : FInput(std::move(input)) {}

    bool connected() const override { return true; }
    void write(const std::uint8_t* block, std::size_t bytes) override {
        const auto* samples = reinterpret_cast<const std::int16_t*>(block);
        const Samples out(samples, samples + bytes / 2);
        if (out == FInput)
            ++unchanged;
        else if (bandLimited(out))
            ++filtered;
        else
            ++insane;
        ++received;
    }

    std::atomic<int> received{0}, unchanged{0}, filtered{0}, insane{0};

private:
    // Both channels alike, within the input's peak, and once a new filter has settled as smooth as
    // the sine alone: the Nyquist tone moves 8,000 per frame.
    static bool bandLimited(const Samples& out) {
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            const int left = out[2 * i];
            if (left != out[2 * i + 1] || std::abs(left) > kSineAmplitude + kNyquistAmplitude)
                return false;
            if (i > kSettlingFrames && std::abs(left - out[2 * i - 2]) > kMaxSineStep)
                return false;
        }
        return true;
    }

    const Samples FInput;
};

class SoundFilterSlotOnTheRelayThread : public testing::TestWithParam<std::chrono::milliseconds> {};

} // namespace

TEST_P(SoundFilterSlotOnTheRelayThread, EveryBlockIsWholeWhileFiltersComeAndGo) {
    const Samples input = relayInput();
    SoundFilterSlot slot(GetParam());
    MixerControls controls; // live input at unity, nothing else
    TSyncState state;
    TThreadSyncs hub{state, controls, [] { return false; }, {}};
    TRelayMixer mixer{controls, {nullptr, nullptr, nullptr, nullptr, nullptr, &slot}, state.SyncCounter};
    SortingEncoder encoder(input);
    mixer.setEncoder(&encoder);
    TRelayThread relay([&mixer](HeapBlock& block) { mixer.process(block); });

    std::atomic<int> posted{0};
    std::atomic<bool> capturing{true};
    std::thread capture([&] {
        for (int i = 0; i < kBlocksToPost; ++i) {
            posted += relay.postBlock(HeapBlock::copyOf(input.data(), input.size() * 2)) ? 1 : 0;
            std::this_thread::sleep_for(1ms);
        }
        capturing = false;
    });

    int publications = 0;
    while (capturing.load()) {
        switch (publications++ % 4) {
        case 0:
            slot.design(22050);
            break;
        case 2:
            slot.design(32000);
            break;
        default:
            slot.clear();
            break;
        }
        QCoreApplication::processEvents(); // the hub's handlers, as the main window's loop runs them
        std::this_thread::sleep_for(2ms);
    }
    capture.join();

    EXPECT_TRUE(waitUntil([&] { return encoder.received.load() == posted.load(); }))
        << encoder.received.load() << " of " << posted.load();
    EXPECT_EQ(encoder.insane.load(), 0);
    EXPECT_GT(encoder.unchanged.load(), 0);
    EXPECT_GT(encoder.filtered.load(), 0);
    EXPECT_GT(publications, 100);
}

INSTANTIATE_TEST_SUITE_P(WaitBounds, SoundFilterSlotOnTheRelayThread, testing::Values(1000ms, 0ms),
                         [](const testing::TestParamInfo<std::chrono::milliseconds>& bound) {
                             return "Wait" + std::to_string(bound.param.count()) + "ms";
                         });
