/*
 * Tests TWaveFFT against a direct DFT sum and against closed-form window values. It covers the
 * defaults, the radix rule for sample counts, window shapes, custom windows, the mapping from bin
 * to frequency, range checks and stabilised blending. Helpers build sines at the default 44.1 kHz
 * rate, compute single bins directly and capture exception text so it can be compared exactly.
 */
#include "audio/meters/WaveFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velmaru::TWaveFFT;
using velmaru::TWindowType;

// A power of two that the default radix accepts; at 44.1 kHz each bin spans about 10.77 Hz.
constexpr std::size_t N = 4096;
constexpr double Rate = 44100.0;
constexpr double FullScale = 32767.0;

// Sample i is amplitude·sin(2π·hz·i/Rate), so Rate must equal the transform's sampling rate for
// tones to land in the expected bins.
std::vector<double> sine(double hz, std::size_t n, double amplitude = FullScale) {
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / Rate);
    return samples;
}

// The textbook sum, to hold the FFT against.
std::complex<double> directBin(const std::vector<double>& x, const TWaveFFT& fft, std::size_t k) {
    // Sums x[i]·w(i)·e^(−2πki/n) with the transform's own window, so any mismatch comes from the
    // FFT itself and not from the weighting.
    std::complex<double> sum;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += x[i] * fft.Window(i) * std::polar(1.0, -2.0 * std::numbers::pi * k * i / n);
    return sum;
}

// Returns what() of a thrown std::runtime_error, or an empty string when nothing throws; other
// exception types pass through.
std::string thrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// Scans only the bins below Count/2, because higher indices are refused. On a tie it keeps the
// earlier bin.
std::size_t loudestBin(const TWaveFFT& fft) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < fft.Count() / 2; ++k)
        if (fft.GetResultPower(k) > fft.GetResultPower(best))
            best = k;
    return best;
}

TEST(WaveFFT, StartsWithTwoPointsHannWindowAndCdRate) {
    const TWaveFFT fft;
    EXPECT_EQ(fft.Count(), 2u);
    EXPECT_EQ(fft.WindowType(), TWindowType::wtHANNING);
    EXPECT_EQ(fft.SamplingRate(), Rate);
    EXPECT_FALSE(fft.Stabilize());
}

TEST(WaveFFT, FullScaleKilohertzSinePeaksAtBin93Near150Decibels) {
    TWaveFFT fft;
    fft.setWindowType(TWindowType::wtHAMMING);
    const auto x = sine(1000.0, N);
    fft.SetSourceByArray(x.data(), x.size());
    fft.Execute();

    ASSERT_EQ(loudestBin(fft), 93u);
    const double power = fft.GetResultPower(93);
    // Amplitude times N/2 times the Hamming window's mean: 1 kHz sits 0.12 bin off 93, so a little less.
    const double expectedDb = 20.0 * std::log10(FullScale * N / 2.0 * 0.53836);
    EXPECT_NEAR(10.0 * std::log10(power), expectedDb, 1.0);
    // 1000·4096/44100 ≈ 92.88 puts the tone nearest bin 93. 32767·2048·0.53836 ≈ 3.61e7, about
    // 151.2 dB, and the 1 dB tolerance absorbs the loss from being off-bin.
    EXPECT_NEAR(expectedDb, 151.2, 0.1);

    const std::complex<double> exact = directBin(x, fft, 93);
    EXPECT_NEAR(fft.GetResultRe(93), exact.real(), 1e-6 * std::abs(exact));
    EXPECT_NEAR(fft.GetResultIm(93), exact.imag(), 1e-6 * std::abs(exact));
}

// Radix 0 lifts the power-of-radix rule, so a 1000-point transform still matches the direct sum.
// 3000·1000/44100 ≈ 68.0 makes 68 the tone bin, and 499 is the last bin below half the count.
TEST(WaveFFT, AnyCountWithRadixZeroMatchesTheDirectSum) {
    TWaveFFT fft;
    fft.setRadix(0);
    fft.setWindowType(TWindowType::wtRECTANGULAR);
    const auto x = sine(3000.0, 1000, 1000.0);
    fft.SetSourceByArray(x.data(), x.size());
    fft.Execute();
    ASSERT_EQ(fft.Count(), 1000u);
    for (std::size_t k : {0u, 1u, 68u, 499u}) {
        const std::complex<double> exact = directBin(x, fft, k);
        EXPECT_NEAR(fft.GetResultRe(k), exact.real(), 1e-6) << k;
        EXPECT_NEAR(fft.GetResultIm(k), exact.imag(), 1e-6) << k;
    }
}

TEST(WaveFFT, HammingWindowFollowsItsFormula) {
    TWaveFFT fft;
    fft.setWindowType(TWindowType::wtHAMMING);
    const std::vector<double> x(N, 0.0);
    fft.SetSourceByArray(x.data(), x.size());
    // The formula divides by N−1, so both ends give 0.07672, and index 2048 lands next to the
    // cosine's trough, within 1e-6 of 1.
    EXPECT_DOUBLE_EQ(fft.Window(0), 0.53836 - 0.46164);
    EXPECT_DOUBLE_EQ(fft.Window(N - 1), 0.53836 - 0.46164);
    EXPECT_DOUBLE_EQ(fft.Window(N / 2),
                     0.53836 - 0.46164 * std::cos(2.0 * std::numbers::pi * (N / 2) / (N - 1)));
    EXPECT_NEAR(fft.Window(N / 2), 1.0, 1e-6);
}

TEST(WaveFFT, WindowsTakeTheirTextbookValuesAtEdgeAndCentre) {
    const struct {
        TWindowType type;
        double edge;
    } cases[] = {
        {TWindowType::wtHANNING, 0.0},
        {TWindowType::wtHAMMING, 0.07672},
        {TWindowType::wtBLACKMAN, 0.0},
        {TWindowType::wtBLACKMANHARRIS, 0.00006},
        {TWindowType::wtFLATTOP, -0.000421},
        {TWindowType::wtGAUSSIAN, std::exp(-3.125)},
        {TWindowType::wtSINE, 0.0},
        {TWindowType::wtCUBICSINE, 0.0},
        {TWindowType::wtKAISER, 1.0 / std::cyl_bessel_i(0.0, 3.0)},
        {TWindowType::wtLANCZOS, 0.0},
        {TWindowType::wtRECTANGULAR, 1.0},
        {TWindowType::wtLOGGEDSQUARESINE, 1.0},
    };
    // With 65 points, index 32 gives 2π·32/64 = π in symmetric window formulas, so a centre value
    // of exactly 1 can be asserted.
    constexpr std::size_t Odd = 65; // puts a coefficient on the exact centre
    TWaveFFT fft;
    fft.setRadix(0);
    const std::vector<double> x(Odd, 0.0);
    fft.SetSourceByArray(x.data(), x.size());
    for (const auto& c : cases) {
        // Changing the type recomputes the weights for the current 65-point count without setting
        // a new source.
        fft.setWindowType(c.type);
        EXPECT_NEAR(fft.Window(0), c.edge, 1e-6) << static_cast<int>(c.type);
        EXPECT_NEAR(fft.Window(Odd - 1), c.edge, 1e-6) << static_cast<int>(c.type);
        EXPECT_NEAR(fft.Window(Odd / 2), 1.0, 1e-6) << static_cast<int>(c.type);
        // Index 16 and its mirror 48 must agree, which checks symmetry away from the edges.
        EXPECT_NEAR(fft.Window(Odd / 4), fft.Window(Odd - 1 - Odd / 4), 1e-12) << static_cast<int>(c.type);
    }
}

TEST(WaveFFT, CustomWindowWeighsTheInputUntilTheCountChanges) {
    TWaveFFT fft;
    const std::vector<double> x(8, 3.0);
    fft.SetSourceByArray(x.data(), x.size());
    // A custom window needs exactly as many weights as the current count, so four weights against
    // eight samples are refused.
    EXPECT_THROW(fft.SetCustomWindow(std::vector<double>(4, 1.0)), std::invalid_argument);

    fft.SetCustomWindow(std::vector<double>{0, 0, 0, 0, 0, 0, 0, 2});
    EXPECT_EQ(fft.WindowType(), TWindowType::wtCUSTOM);
    fft.Execute();
    // Only the last sample is weighted, so bin 0 is 3·2 = 6.
    EXPECT_DOUBLE_EQ(fft.GetResultRe(0), 6.0);

    const std::vector<double> y(16, 3.0);
    fft.SetSourceByArray(y.data(), y.size());
    fft.Execute();
    // After the count changes to 16, the custom weights no longer apply: bin 0 is 16·3 = 48, each
    // sample weighted by 1.
    EXPECT_DOUBLE_EQ(fft.GetResultRe(0), 48.0);
}

TEST(WaveFFT, QueryFrequencyCountsBinsUpThenDownFromTheTop) {
    TWaveFFT fft;
    const std::vector<double> x(N, 0.0);
    fft.SetSourceByArray(x.data(), x.size());
    // Bins from N/2 upward map to (k−N)·Rate/N. N/2 gives −22050 Hz and N−1 gives about −10.77 Hz,
    // while bin 93 is 93·44100/4096 ≈ 1001.29 Hz.
    EXPECT_DOUBLE_EQ(fft.QueryFrequency(0), 0.0);
    EXPECT_DOUBLE_EQ(fft.QueryFrequency(1), Rate / N);
    EXPECT_NEAR(fft.QueryFrequency(93), 1001.29, 0.01);
    EXPECT_DOUBLE_EQ(fft.QueryFrequency(N / 2 - 1), (N / 2 - 1) * Rate / N);
    EXPECT_DOUBLE_EQ(fft.QueryFrequency(N / 2), -Rate / 2);
    EXPECT_DOUBLE_EQ(fft.QueryFrequency(N - 1), -Rate / N);
}

TEST(WaveFFT, CountOutsideTheRadixPowersIsRefused) {
    TWaveFFT fft;
    const std::vector<double> x(27, 0.0);
    // A count that is not a power of the radix throws std::runtime_error with this exact text and
    // leaves the count at its previous 2.
    EXPECT_EQ(thrownText([&] { fft.SetSourceByArray(x.data(), 1000); }),
              "サンプル数が基数の累乗ではありません");
    EXPECT_EQ(fft.Count(), 2u);
    // Under radix 3, 27 = 3³ is accepted and 18 is not. A zero count throws std::invalid_argument
    // instead.
    fft.setRadix(3);
    EXPECT_NO_THROW(fft.SetSourceByArray(x.data(), 27));
    EXPECT_EQ(thrownText([&] { fft.SetSourceByArray(x.data(), 18); }),
              "サンプル数が基数の累乗ではありません");
    EXPECT_THROW(fft.SetSourceByArray(x.data(), 0), std::invalid_argument);
}

TEST(WaveFFT, ResultsAboveHalfTheCountAreRefused) {
    TWaveFFT fft;
    const std::vector<double> x(N, 1.0);
    fft.SetSourceByArray(x.data(), x.size());
    fft.Execute();
    EXPECT_NO_THROW(fft.GetResultPower(N / 2 - 1));
    // Any index at or beyond N/2 throws with this text, for the power, the real part and the
    // imaginary part alike.
    const char* outOfRange = "配列の範囲を越えました";
    EXPECT_EQ(thrownText([&] { fft.GetResultPower(N / 2); }), outOfRange);
    EXPECT_EQ(thrownText([&] { fft.GetResultRe(N); }), outOfRange);
    EXPECT_EQ(thrownText([&] { fft.GetResultIm(N / 2); }), outOfRange);
}

TEST(WaveFFT, DirectCurrentStaysInTheLowestBins) {
    const struct {
        TWindowType type;
        std::size_t lastLoudBin;
        double leakage; // power ratio allowed above it
    } cases[] = {{TWindowType::wtRECTANGULAR, 0, 1e-20}, {TWindowType::wtHAMMING, 1, 1e-4}};
    const std::vector<double> x(N, 1000.0);
    for (const auto& c : cases) {
        TWaveFFT fft;
        fft.setWindowType(c.type);
        fft.SetSourceByArray(x.data(), x.size());
        fft.Execute();
        const double dc = fft.GetResultPower(0);
        EXPECT_GT(dc, 1e12);
        for (std::size_t k = c.lastLoudBin + 1; k < N / 2; ++k)
            ASSERT_LT(fft.GetResultPower(k), c.leakage * dc) << static_cast<int>(c.type) << " bin " << k;
    }
}

TEST(WaveFFT, StabilizeBlendsEachPartWithThePreviousResult) {
    TWaveFFT fft;
    fft.setWindowType(TWindowType::wtRECTANGULAR);
    fft.setStabilize(true);
    const std::vector<double> x(8, 1.0);
    fft.SetSourceByArray(x.data(), x.size());
    fft.Execute();
    // The first result blends the raw 8 with a zero previous value: sqrt((8² + 0²)/2) = 8/√2.
    EXPECT_DOUBLE_EQ(fft.GetResultRe(0), 8.0 / std::sqrt(2.0));
    fft.Execute();
    // The second blends the raw 8 with the stored 8/√2: sqrt((64 + 32)/2).
    EXPECT_DOUBLE_EQ(fft.GetResultRe(0), std::sqrt((64.0 + 32.0) / 2.0));
}

} // namespace
