/*
 * Checks the IIR sections and cascades on interleaved 16-bit stereo frames. It covers coefficients
 * against the bilinear Butterworth form, how written samples are rounded, the two-frame warm-up,
 * continuity across split Processing calls, pass-through with no sections, clamping on overshoot,
 * and the subsonic and sound-filter factories. Cascades are built by setting type, fc1 and block
 * count and then calling Ready. Corner frequencies are given as fractions of kRate, so 60 Hz is
 * 60.0 / kRate.
 */
#include "audio/relay/IIRFilter.h"

#include "core/AudioBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

using namespace velmaru;
namespace block = velmaru::audio_block;

namespace {

using Samples = std::vector<std::int16_t>;

// Kept as a double so that a corner such as 1000.0 / kRate divides to a fractional fc rather than
// an integer.
constexpr double kRate = block::kSampleRate;

// Samples are interleaved left/right, so a frame is two int16 values.
std::size_t framesOf(const Samples& s) {
    return s.size() / 2;
}

// The fixed seed gives identical noise on every call, which the tests that compare two runs bit
// for bit need; the range includes -32768 so the extremes get exercised.
Samples noise(std::size_t frames, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    Samples s(frames * 2);
    for (auto& v : s)
        v = static_cast<std::int16_t>(dist(rng));
    return s;
}

// Left carries the sine, right the same sine inverted.
Samples sine(double hz, double amplitude, std::size_t frames) {
    Samples s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate)));
        s[2 * i] = v;
        s[2 * i + 1] = static_cast<std::int16_t>(-v);
    }
    return s;
}

// The cascade is a by-value parameter, so the caller's object is not the one advanced; the split
// test relies on this to run the same starting filter twice.
Samples processed(TIIRCascader filter, Samples s) {
    filter.Processing(s.data(), framesOf(s));
    return s;
}

// Ready comes after all settings, because it is what builds the sections from them.
TIIRCascader cascade(TIIRFilterType type, double fc, std::uint32_t blocks) {
    TIIRCascader filter;
    filter.setFilterType(type);
    filter.setFc1(fc);
    filter.setBlocks(blocks);
    filter.Ready();
    return filter;
}

// The corner follows the output rate over 2.6: 22050 / 2.6 ≈ 8480.8 gives 8481 Hz, and 32000 gives
// 12308 Hz.
TIIRCascader soundFilterFor(int rate) {
    TIIRCascader filter = makeSoundFilter();
    designSoundFilter(filter, rate);
    return filter;
}

TIIRCascader soundFilter32k() {
    return soundFilterFor(32000);
}
TIIRCascader singleLowPass() {
    return cascade(TIIRFilterType::iftLPF, 0.05, 1);
}
TIIRCascader zeroBlockHighPass() {
    return cascade(TIIRFilterType::iftHPF, 0.01, 0);
}

// Pairs a printable name with a factory, so each parameterised run builds its own fresh cascade.
struct CascadeCase {
    const char* name;
    TIIRCascader (*make)();
};

std::ostream& operator<<(std::ostream& os, const CascadeCase& c) {
    return os << c.name;
}

// Scans both channels from frame fromFrame onward, so warm-up or settling frames can be left out
// of the measurement.
int peak(const Samples& s, std::size_t fromFrame) {
    int p = 0;
    for (std::size_t i = fromFrame * 2; i < s.size(); ++i)
        p = std::max(p, std::abs(static_cast<int>(s[i])));
    return p;
}

} // namespace

// Coefficients checked against the usual bilinear Butterworth form written with K = tan(pi fc), and
// the response at the corner is 1/sqrt 2 (-3 dB) for both kinds.
struct DesignCase {
    TIIRFilterType type;
    double fc;
};

class IIRSectionDesign : public testing::TestWithParam<DesignCase> {};

TEST_P(IIRSectionDesign, MatchesButterworthAndIsMinus3dBAtCorner) {
    const auto [type, fc] = GetParam();
    TIIRFilter section;
    section.setFilterType(type);
    section.setFc1(fc);
    section.Ready();

    // K is the prewarped corner from the bilinear transform.
    const double k = std::tan(std::numbers::pi * fc);
    const double a0 = 1.0 + std::numbers::sqrt2 * k + k * k;
    const bool lpf = type == TIIRFilterType::iftLPF;
    // Low-pass numerators are K²/a0, 2K²/a0, K²/a0 and high-pass ones are 1/a0, -2/a0, 1/a0, so b2
    // equals b0 for both kinds.
    const double b0 = lpf ? k * k / a0 : 1.0 / a0;
    const double b1 = lpf ? 2.0 * k * k / a0 : -2.0 / a0;
    constexpr double tolerance = 1e-12;
    // a0 is reported as the raw normaliser, while a1, a2 and the b's are already divided by it.
    EXPECT_NEAR(section.a0(), a0, tolerance);
    EXPECT_NEAR(section.a1(), 2.0 * (k * k - 1.0) / a0, tolerance);
    EXPECT_NEAR(section.a2(), (1.0 - std::numbers::sqrt2 * k + k * k) / a0, tolerance);
    EXPECT_NEAR(section.b0(), b0, tolerance);
    EXPECT_NEAR(section.b1(), b1, tolerance);
    EXPECT_NEAR(section.b2(), b0, tolerance);

    // z1 = e^(-j·2π·fc) evaluates H at the corner; the denominator's leading term is 1 because the
    // coefficients are normalised.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * fc);
    const std::complex<double> h = (section.b0() + section.b1() * z1 + section.b2() * z1 * z1) /
                                   (1.0 + section.a1() * z1 + section.a2() * z1 * z1);
    EXPECT_NEAR(std::abs(h), 1.0 / std::numbers::sqrt2, 1e-9);
}

// 8481 Hz matches the sound filter's corner at 22050 output, and 60 Hz matches the subsonic
// filter.
INSTANTIATE_TEST_SUITE_P(IIRCorners, IIRSectionDesign,
                         testing::Values(DesignCase{TIIRFilterType::iftLPF, 8481.0 / kRate},
                                         DesignCase{TIIRFilterType::iftHPF, 60.0 / kRate}));

// Near fc = 0.152 a high-pass design has a0 = 2, so b0 = 1/2 and b1 = -1 exactly. Fed two silent
// frames after Ready, the section's first filtered frame is exactly input / 2: 5 -> 2.5 and
// 3 -> 1.5 must both become 2 (half-away would give 3, truncation 1).
TEST(IIRSectionRounding, WritesTiesToEven) {
    // This K is the positive root of K² + √2·K − 1 = 0, which makes a0 = 2.
    const double k = (std::sqrt(6.0) - std::numbers::sqrt2) / 2.0; // root of 1 + sqrt2 K + K^2 = 2
    double fc = std::atan(k) / std::numbers::pi;
    // Starts 64 ulps below the analytic corner, because tan's rounding can put the exact a0 = 2
    // slightly off that value.
    for (int step = 0; step < 64; ++step)
        fc = std::nextafter(fc, 0.0);
    TIIRFilter section;
    section.setFilterType(TIIRFilterType::iftHPF);
    // Sound from before the rebuild must leave nothing behind in the history.
    Samples earlier = noise(16);
    section.Ready();
    // Fills the section's history with noise before the scan's rebuilds.
    section.Processing(earlier.data(), framesOf(earlier));
    // Walks up at most 128 ulps, rebuilding each time, until the computed a0 is exactly 2.0.
    for (int step = 0; step < 128; ++step, fc = std::nextafter(fc, 1.0)) {
        section.setFc1(fc);
        section.Ready();
        if (section.a0() == 2.0)
            break;
    }
    ASSERT_EQ(section.a0(), 2.0) << "no corner near fc = 0.152 designs a0 = 2 exactly on this libm";
    ASSERT_EQ(section.b0(), 0.5);
    ASSERT_EQ(section.b1(), -1.0);

    Samples s{0, 0, 0, 0, 5, 3};
    section.Processing(s.data(), 3);
    EXPECT_EQ(s, (Samples{0, 0, 0, 0, 2, 2}));
}

// Each section needs two frames of input history, so the cascade starts with two silent frames.
// Ready starts everything over: a rebuilt cascade behaves exactly like a new one.
class IIRCascadeWarmUp : public testing::TestWithParam<CascadeCase> {};

// The first two output frames must be zero; a nonzero peak from frame 2 on shows the filter is
// actually producing output after them.
TEST_P(IIRCascadeWarmUp, StartsWithTwoSilentFramesAndReadyStartsOver) {
    const Samples input = noise(256);
    const Samples fresh = processed(GetParam().make(), input);
    EXPECT_EQ((Samples{fresh.begin(), fresh.begin() + 4}), (Samples{0, 0, 0, 0}));
    EXPECT_GT(peak(fresh, 2), 0);

    TIIRCascader rebuilt = GetParam().make();
    Samples earlier = noise(256, 11);
    rebuilt.Processing(earlier.data(), framesOf(earlier));
    // Ready after unrelated noise must leave no trace, so the output below has to equal the fresh
    // run exactly.
    rebuilt.Ready();
    EXPECT_EQ(rebuilt.sections().size(), rebuilt.blocks());
    EXPECT_EQ(processed(rebuilt, input), fresh);
}

INSTANTIATE_TEST_SUITE_P(IIRCascades, IIRCascadeWarmUp,
                         testing::Values(CascadeCase{"subsonic", makeSubsonicFilter},
                                         CascadeCase{"sound32k", soundFilter32k},
                                         CascadeCase{"singleLowPass", singleLowPass}));

// Consecutive Processing calls are one continuous signal, including a split inside the warm-up.
class IIRCascadeBlocks : public testing::TestWithParam<std::size_t> {};

// Splits at 1, 2 and 3 fall inside or just after the two-frame warm-up; the larger ones split the
// block mid-signal.
TEST_P(IIRCascadeBlocks, SplitBlockEqualsWholeBlock) {
    const std::size_t split = GetParam();
    Samples input = sine(440.0, 12000.0, block::kCaptureFrames);
    const Samples hiss = noise(block::kCaptureFrames);
    // 12000 + 32767/4 ≈ 20192 stays inside int16, so the mixed input does not wrap.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::int16_t>(input[i] + hiss[i] / 4);

    for (const TIIRCascader& filter : {makeSubsonicFilter(), soundFilterFor(22050)}) {
        // The copy starts from the same state as filter, which is processed whole on the next line
        // for comparison.
        TIIRCascader splitFilter = filter;
        Samples s = input;
        splitFilter.Processing(s.data(), split);
        splitFilter.Processing(s.data() + 2 * split, block::kCaptureFrames - split);
        EXPECT_EQ(s, processed(filter, input));
    }
}

INSTANTIATE_TEST_SUITE_P(IIRSplitPoints, IIRCascadeBlocks, testing::Values(1, 2, 3, 1000, 4409));

// A cascade without sections, whether never built or built with no blocks, passes sound through.
class IIRCascadePassThrough : public testing::TestWithParam<CascadeCase> {};

TEST_P(IIRCascadePassThrough, LeavesBlockUnchanged) {
    const Samples input = noise(block::kCaptureFrames);
    EXPECT_EQ(processed(GetParam().make(), input), input);
}

INSTANTIATE_TEST_SUITE_P(IIREmpty, IIRCascadePassThrough,
                         testing::Values(CascadeCase{"unbuiltSound", makeSoundFilter},
                                         CascadeCase{"zeroBlocks", zeroBlockHighPass}));

TEST(IIRCascadeLimits, FullScaleOvershootClampsInsteadOfWrapping) {
    // A full-scale square wave through a Butterworth low-pass rings past full scale after each edge.
    constexpr std::size_t halfPeriod = 200;
    // Eight half-periods of 200 frames each, with the right channel mirroring the left.
    Samples s(8 * halfPeriod * 2);
    for (std::size_t i = 0; i < framesOf(s); ++i) {
        const bool high = (i / halfPeriod) % 2 == 0;
        s[2 * i] = high ? 32767 : -32768;
        s[2 * i + 1] = high ? -32768 : 32767;
    }
    // A single 1 kHz low-pass section; its ringing after each edge goes past ±full scale.
    const Samples out = processed(cascade(TIIRFilterType::iftLPF, 1000.0 / kRate, 1), s);

    // Many samples pinned at each limit show that the overshoot was saturated rather than dropped.
    EXPECT_GT(std::count(out.begin(), out.end(), 32767), 8);
    EXPECT_GT(std::count(out.begin(), out.end(), -32768), 8);
    // A smooth 1 kHz low-pass output moves a few thousand per frame; a wrapped sample jumps 65,535.
    for (std::size_t i = 0; i + 2 < out.size(); ++i)
        ASSERT_LT(std::abs(out[i + 2] - out[i]), 16384) << "at sample " << i;
}

TEST(IIRSubsonicFilter, DcStepDecaysToSilence) {
    TIIRCascader filter = makeSubsonicFilter();
    // Noise first, so the DC arrives as a step the filter has to settle from.
    Samples s = noise(block::kCaptureFrames);
    // Noise first fills the history, so the DC that follows arrives as a step.
    filter.Processing(s.data(), block::kCaptureFrames);
    for (int blockIndex = 0; blockIndex < 20; ++blockIndex) { // 2 s
        for (std::size_t i = 0; i < s.size(); i += 2) {
            // DC on both channels, with the right one at the most negative value.
            s[i] = 12000;
            s[i + 1] = -32768;
        }
        filter.Processing(s.data(), block::kCaptureFrames);
    }
    // After settling, the high-pass must bring the whole last block to integer zero, not merely to
    // a small value.
    EXPECT_EQ(peak(s, 0), 0);
}

struct SineCase {
    double hz;
    double minGain;
    double maxGain;
};

class IIRSubsonicResponse : public testing::TestWithParam<SineCase> {};

TEST_P(IIRSubsonicResponse, PassesAudioBandAndStopsSubsonic) {
    const auto [hz, minGain, maxGain] = GetParam();
    constexpr double amplitude = 20000.0;
    const Samples out = processed(makeSubsonicFilter(), sine(hz, amplitude, 2 * block::kSampleRate));
    // The first second is skipped so that only the settled response is measured.
    const double gain = peak(out, block::kSampleRate) / amplitude; // second second, after settling
    EXPECT_GE(gain, minGain);
    EXPECT_LE(gain, maxGain);
}

// 1 kHz must pass within ±1%; 20 Hz must come out below 0.001, which is a peak under 20 for
// amplitude 20000.
INSTANTIATE_TEST_SUITE_P(IIRFrequencies, IIRSubsonicResponse,
                         testing::Values(SineCase{1000.0, 0.99, 1.01}, SineCase{20.0, 0.0, 0.001}));

TEST(IIRFactories, SubsonicFilterIsBuiltSixSectionHighPassAt60Hz) {
    const TIIRCascader filter = makeSubsonicFilter();
    EXPECT_EQ(filter.filterType(), TIIRFilterType::iftHPF);
    // The literal is 60 / 44100, the 60 Hz corner.
    EXPECT_EQ(filter.fc1(), 0.0013605442176870747);
    EXPECT_EQ(filter.blocks(), 6u);
    EXPECT_EQ(filter.sections().size(), 6u);
}

TEST(IIRFactories, SoundFilterIsUnbuiltUntilDesigned) {
    const TIIRCascader filter = makeSoundFilter();
    EXPECT_EQ(filter.filterType(), TIIRFilterType::iftLPF);
    // fc1 of -1 and no sections mark a cascade that designSoundFilter has not yet built.
    EXPECT_EQ(filter.fc1(), -1.0);
    EXPECT_EQ(filter.blocks(), 4u);
    EXPECT_EQ(filter.tag(), 0);
    EXPECT_TRUE(filter.sections().empty());
}

struct SoundRateCase {
    int outputRate;
    int cornerHz;
};

class IIRSoundFilterDesign : public testing::TestWithParam<SoundRateCase> {};

TEST_P(IIRSoundFilterDesign, CornerIsOutputRateOver2Point6AndEverySectionGetsTheSettings) {
    const auto [outputRate, cornerHz] = GetParam();
    TIIRCascader filter = makeSoundFilter();
    // Type, fc2 and tag are preset so the test can show that design overwrites type and fc1, keeps
    // the tag, and passes fc2 on to every section.
    filter.setFilterType(TIIRFilterType::iftHPF);
    filter.setFc2(0.3);
    filter.setTag(7);
    designSoundFilter(filter, outputRate);

    EXPECT_EQ(filter.tag(), 7); // the user's, not the design's
    EXPECT_EQ(filter.filterType(), TIIRFilterType::iftLPF);
    EXPECT_EQ(filter.fc1(), cornerHz / kRate);
    ASSERT_EQ(filter.sections().size(), 4u);
    for (const TIIRFilter& section : filter.sections()) {
        EXPECT_EQ(section.filterType(), TIIRFilterType::iftLPF);
        EXPECT_EQ(section.fc1(), cornerHz / kRate);
        EXPECT_EQ(section.fc2(), 0.3);
    }
}

// 32000 / 2.6 ≈ 12307.7 gives 12308; 22050 / 2.6 ≈ 8480.8 gives 8481.
INSTANTIATE_TEST_SUITE_P(IIROutputRates, IIRSoundFilterDesign,
                         testing::Values(SoundRateCase{32000, 12308}, SoundRateCase{22050, 8481}));
