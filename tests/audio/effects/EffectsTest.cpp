#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/DynamicAmpEffect.h"
#include "audio/effects/EchoEffect.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/GargleEffect.h"
#include "audio/effects/ReverbEffect.h"
#include "audio/effects/VolumeEffect.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

using namespace velmaru;
using namespace velmaru::test;

// Counts the allocations of this test program while a test asks for it: the effects run on the
// capture thread, where an allocation could wait on a lock inside the allocator.
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t bytes) {
    if (countingAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr std::size_t kBlockFrames = 4410;

// Runs the effect over the sound in capture-sized blocks.
void processInBlocks(AudioEffect& effect, Samples& s, int channels = 2) {
    const std::size_t frames = s.size() / static_cast<std::size_t>(channels);
    for (std::size_t done = 0; done < frames; done += kBlockFrames)
        effect.process(s.data() + done * static_cast<std::size_t>(channels),
                       std::min(kBlockFrames, frames - done), channels);
}

std::size_t frames(double seconds) {
    return static_cast<std::size_t>(seconds * kRate);
}

int peakOf(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int peak = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

} // namespace

TEST(EqualizerEffect, GainAtTheBandCentreIsTheSetting) {
    struct Case {
        std::size_t band;
        int gainDb;
    };
    const Case cases[] = {{0, 12}, {2, -12}, {4, 6}, {5, 12}, {6, -12}, {8, 12}, {9, 12}, {9, -12}};
    for (const Case& c : cases) {
        EqualizerEffect::Gains gains{};
        gains[c.band] = c.gainDb;
        EqualizerEffect equalizer(gains);
        const double hz = EqualizerEffect::kCentresHz[c.band];
        Samples s = sine(hz, 7000, frames(1.5));
        const Samples dry = s;
        processInBlocks(equalizer, s);
        // The last half second, long after the sections settled.
        const std::size_t from = frames(1.0), to = frames(1.5);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(decibels(rms(channel(s, 2, ch, from, to)) / rms(channel(dry, 2, ch, from, to))),
                        c.gainDb, 0.5)
                << hz << " Hz, channel " << ch;
    }
}

TEST(EqualizerEffect, NewGainsTakeHoldAtTheNextBlockAndFlatChangesNothing) {
    EqualizerEffect equalizer;
    Samples s = sine(1000, 7000, frames(0.5));
    const Samples dry = s;
    processInBlocks(equalizer, s);
    EXPECT_EQ(s, dry);

    equalizer.setGains({0, 0, 0, 0, 0, 30, 0, 0, 0, 0}); // limited to +12
    EXPECT_EQ(equalizer.gains()[5], 12);
    Samples boosted = sine(1000, 7000, frames(1.0));
    processInBlocks(equalizer, boosted);
    const std::size_t from = frames(0.5), to = frames(1.0);
    EXPECT_NEAR(decibels(rms(channel(boosted, 2, 0, from, to)) / rms(channel(dry, 2, 0, 0, to - from))), 12.0,
                0.5);
}

TEST(EqualizerEffect, ABandNearTheNyquistFrequencyIsLeftOutAndTheRestStillWorks) {
    // At 22,050 Hz the 16 kHz band lies above the Nyquist frequency.
    EqualizerEffect high({0, 0, 0, 0, 0, 0, 0, 0, 0, 12}, 22050.0);
    Samples s = sine(5000, 7000, frames(0.5));
    const Samples dry = s;
    processInBlocks(high, s);
    EXPECT_EQ(s, dry);

    EqualizerEffect below({0, 0, 0, 0, 0, 0, 0, 0, 12, 12}, 22050.0);
    processInBlocks(below, s);
    EXPECT_GT(peakOf(s), 2 * peakOf(dry));
}

TEST(EqualizerEffect, WorksOnMonoSound) {
    EqualizerEffect equalizer({0, 0, 0, 0, 0, -12, 0, 0, 0, 0});
    Samples s = sine(1000, 7000, frames(1.0), 1);
    const Samples dry = s;
    processInBlocks(equalizer, s, 1);
    const std::size_t from = frames(0.5), to = frames(1.0);
    EXPECT_NEAR(decibels(rms(channel(s, 1, 0, from, to)) / rms(channel(dry, 1, 0, from, to))), -12.0, 0.5);
}

TEST(EchoEffect, AnImpulseComesBackEvery500MsHalvedByTheFeedback) {
    EchoEffect echo;
    Samples s(frames(1.2) * 2, 0);
    s[0] = s[1] = 20000;
    processInBlocks(echo, s);
    // Half dry, half the delay line, which feeds half of its output back.
    const std::size_t echoFrames = frames(0.5);
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> out = channel(s, 2, c, 0, s.size() / 2);
        EXPECT_EQ(out[0], 10000);
        EXPECT_EQ(out[echoFrames], 10000);
        EXPECT_EQ(out[2 * echoFrames], 5000);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0.0), static_cast<long>(out.size()) - 3);
    }
}

TEST(GargleEffect, LevelFollowsA20HzTriangle) {
    GargleEffect gargle;
    Samples s = sine(1000, 16000, frames(0.2));
    processInBlocks(gargle, s);
    // Silent at every whole period of 2205 frames, full at every half.
    const auto peakAround = [&](std::size_t frame) {
        return peakOf(s, 2 * (frame > 30 ? frame - 30 : 0), 2 * (frame + 30));
    };
    for (const std::size_t low : {std::size_t{0}, std::size_t{2205}, std::size_t{4410}, std::size_t{6615}})
        EXPECT_LT(peakAround(low), 700) << low;
    for (const std::size_t high :
         {std::size_t{1102}, std::size_t{3307}, std::size_t{5512}, std::size_t{7717}})
        EXPECT_GT(peakAround(high), 15000) << high;
}

TEST(DistortionEffect, AddsHarmonics) {
    const auto distortion = [](const Samples& s) {
        const std::vector<double> x = channel(s, 2, 0, frames(0.5), frames(1.0));
        double harmonics = 0.0;
        for (int k = 2; k <= 6; ++k)
            harmonics += std::pow(toneAmplitude(x, 440.0 * k), 2);
        return std::sqrt(harmonics) / toneAmplitude(x, 440.0);
    };
    DistortionEffect effect;
    Samples s = sine(440, 8000, frames(1.0));
    const double before = distortion(s);
    processInBlocks(effect, s);
    const double after = distortion(s);
    EXPECT_LT(before, 0.001);
    EXPECT_GT(after, 0.1);
    EXPECT_GT(toneAmplitude(channel(s, 2, 0, frames(0.5), frames(1.0)), 440.0), 300.0); // still audible
}

// Chorus and reverb: the sound changes, stays within range and dies away after the input stops.
TEST(ModulationAndRoomEffects, ChangeTheSoundStayBoundedAndDieAway) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AudioEffect>()> make;
    };
    const Case cases[] = {{"chorus", [] { return std::make_unique<ChorusEffect>(); }},
                          {"reverb", [] { return std::make_unique<ReverbEffect>(); }}};
    for (const Case& c : cases) {
        const auto effect = c.make();
        Samples s = sine(440, 16000, frames(2.0));
        const Samples dry = s;
        s.resize(frames(5.0) * 2, 0);
        processInBlocks(*effect, s);

        double changed = 0.0;
        for (std::size_t i = 0; i < dry.size(); ++i)
            changed += std::pow(static_cast<double>(s[i]) - dry[i], 2);
        EXPECT_GT(std::sqrt(changed / static_cast<double>(dry.size())), 1000.0) << c.name;
        EXPECT_LT(peakOf(s), 32767) << c.name; // never clipped
        // The two channels differ: both effects widen the image.
        EXPECT_NE(channel(s, 2, 0, 0, frames(2.0)), channel(s, 2, 1, 0, frames(2.0))) << c.name;
        EXPECT_LE(peakOf(s, 2 * frames(4.5)), 1) << c.name;
    }
}

TEST(DynamicAmpEffect, RaisesSoundAboveTheQuietLevelAfterItsDelayAndNeverPassesTheTarget) {
    struct Case {
        double amplitude;
        double minGain, maxGain; // after 8 s
    };
    const int target = static_cast<int>(std::ceil(32768 / std::numbers::sqrt2));
    const Case cases[] = {
        {3277, 1.8, 2.2},   // -20 dB: rises by 10 % a second once the first second has passed
        {300, 1.0, 1.0},    // below the quiet level: left alone
        {32767, 0.7, 0.71}, // too loud: down to the target at once
    };
    for (const Case& c : cases) {
        DynamicAmpEffect agc;
        Samples s = sine(1000, c.amplitude, frames(8.0));
        const Samples dry = s;
        processInBlocks(agc, s);
        EXPECT_LE(peakOf(s), target) << c.amplitude;
        EXPECT_GE(agc.gain(), c.minGain) << c.amplitude;
        EXPECT_LE(agc.gain(), c.maxGain) << c.amplitude;
        if (c.amplitude < target) {
            EXPECT_TRUE(std::equal(s.begin(), s.begin() + 2 * frames(0.95), dry.begin())) << c.amplitude;
        }
    }
}

TEST(DynamicAmpEffect, LowersAtOnceWhenTheSoundGetsLouderAndWaitsBeforeRisingAgain) {
    DynamicAmpEffect agc;
    Samples s = sine(1000, 3277, frames(4.0));
    Samples loud = sine(1000, 30000, frames(1.0));
    s.insert(s.end(), loud.begin(), loud.end());
    Samples quiet = sine(1000, 3277, frames(1.5));
    s.insert(s.end(), quiet.begin(), quiet.end());
    processInBlocks(agc, s);
    EXPECT_LE(peakOf(s), static_cast<int>(std::ceil(32768 / std::numbers::sqrt2)));
    // After the loud second the gain is that of the loud tone; a second later it starts to rise.
    EXPECT_NEAR(agc.gain(), 23170.0 / 30000.0 * std::pow(1.1, 0.5), 0.02);
}

TEST(Effects, NoneAllocatesWhileProcessing) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<AudioEffect>()> make;
    };
    const Case cases[] = {
        {"chorus", [] { return std::make_shared<ChorusEffect>(); }},
        {"distortion", [] { return std::make_shared<DistortionEffect>(); }},
        {"echo", [] { return std::make_shared<EchoEffect>(); }},
        {"gargle", [] { return std::make_shared<GargleEffect>(); }},
        {"reverb", [] { return std::make_shared<ReverbEffect>(); }},
        {"equalizer",
         [] {
             return std::make_shared<EqualizerEffect>(EqualizerEffect::Gains{3, -3, 6});
         }},
        {"agc", [] { return std::make_shared<DynamicAmpEffect>(); }},
        {"volume", [] { return std::make_shared<VolumeEffect>(0.5); }},
    };
    allocations = 0;
    countingAllocations = true;
    const auto probe = std::make_unique<std::vector<int>>(3);
    countingAllocations = false;
    ASSERT_EQ(allocations.load(), 2) << "the counter sees every allocation";

    Samples s = sine(440, 12000, frames(0.3));
    for (const Case& c : cases) {
        const auto effect = c.make();
        if (auto* equalizer = dynamic_cast<EqualizerEffect*>(effect.get()))
            equalizer->setGains({0, 0, 0, 0, 12, -12}); // redesigned inside process()
        allocations = 0;
        countingAllocations = true;
        processInBlocks(*effect, s);
        effect->process(s.data(), s.size() / 2, 1); // the same memory as mono
        countingAllocations = false;
        EXPECT_EQ(allocations.load(), 0) << c.name;
    }
}
