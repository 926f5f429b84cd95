/*
 * Designs second-order filter coefficients, each design dividing all five by a0 so BiquadState can
 * run them with a leading coefficient of 1.
 */
#include "audio/effects/Biquad.h"

#include <cmath>
#include <numbers>

namespace velmaru::effects {

namespace {

BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

} // namespace

BiquadCoefficients BiquadCoefficients::peaking(double sampleRate, double centreHz, double octaves,
                                               double gainDb) {
    // a is the square root of the linear gain: +6 dB gives 10^(6/40) ≈ 1.41.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centreHz / sampleRate;
    // Bandwidth in octaves sets alpha; sin(w0) is a divisor, so centreHz must lie strictly between
    // 0 and half the sample rate.
    const double alpha = std::sin(w0) * std::sinh(std::numbers::ln2 / 2.0 * octaves * w0 / std::sin(w0));
    const double cosW0 = std::cos(w0);
    return normalised(1.0 + alpha * a, -2.0 * cosW0, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosW0,
                      1.0 - alpha / a);
}

BiquadCoefficients BiquadCoefficients::lowpass(double sampleRate, double cutoffHz, double q) {
    const double w0 = 2.0 * std::numbers::pi * cutoffHz / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double cosW0 = std::cos(w0);
    return normalised((1.0 - cosW0) / 2.0, 1.0 - cosW0, (1.0 - cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0,
                      1.0 - alpha);
}

BiquadCoefficients BiquadCoefficients::bandpass(double sampleRate, double centreHz, double bandwidthHz) {
    const double w0 = 2.0 * std::numbers::pi * centreHz / sampleRate;
    // The divisor is Q = centre / bandwidth: 2400 Hz wide around 2400 Hz gives Q = 1.
    const double alpha = std::sin(w0) / (2.0 * centreHz / bandwidthHz);
    const double cosW0 = std::cos(w0);
    return normalised(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
}

} // namespace velmaru::effects
