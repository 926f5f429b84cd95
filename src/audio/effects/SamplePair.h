#pragma once

#include "audio/effects/Biquad.h"

#include <cstdint>

namespace velmaru::effects {

// Left and right in one SIMD register: the two channels' filters run in one instruction stream.
// A mono block uses the first lane and leaves the second at zero.
using SamplePair = double __attribute__((vector_size(16)));

// A biquad section's memory for both channels (transposed direct form II, as BiquadState).
struct BiquadPairState {
    SamplePair s1{}, s2{};

    SamplePair run(const BiquadCoefficients& k, SamplePair x) {
        const SamplePair y = k.b0 * x + s1;
        s1 = k.b1 * x - k.a1 * y + s2;
        s2 = k.b2 * x - k.a2 * y;
        return y;
    }
    // A peaking section (b1 = a1) in one multiplication less.
    SamplePair runPeaking(const BiquadCoefficients& k, SamplePair x) {
        const SamplePair y = k.b0 * x + s1;
        s1 = k.a1 * (x - y) + s2;
        s2 = k.b2 * x - k.a2 * y;
        return y;
    }
};

inline SamplePair loadPair(const std::int16_t* frame, int worked) {
    return SamplePair{static_cast<double>(frame[0]), worked == 2 ? static_cast<double>(frame[1]) : 0.0};
}

} // namespace velmaru::effects
