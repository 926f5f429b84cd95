#pragma once

namespace velmaru::effects {

// Second-order section coefficients, normalised so a0 = 1 (designs after the RBJ audio-EQ cookbook).
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    static BiquadCoefficients peaking(double sampleRate, double centreHz, double octaves, double gainDb);
    static BiquadCoefficients lowpass(double sampleRate, double cutoffHz, double q);
    // Unity gain at the centre; the width is the -3 dB bandwidth in hertz.
    static BiquadCoefficients bandpass(double sampleRate, double centreHz, double bandwidthHz);
};

// One channel's memory of a section, in transposed direct form II (two state values, good
// numerical behaviour in double precision).
struct BiquadState {
    double s1 = 0.0, s2 = 0.0;

    double run(const BiquadCoefficients& k, double x) {
        const double y = k.b0 * x + s1;
        s1 = k.b1 * x - k.a1 * y + s2;
        s2 = k.b2 * x - k.a2 * y;
        return y;
    }
};

} // namespace velmaru::effects
