/*
 * Distorts up to two channels as a pair: scaled to ±1, lowpassed (8 kHz by default), driven into
 * the cubic clipper, band-passed, then set to the output level and turned back into 16-bit
 * samples.
 */
#include "audio/effects/DistortionEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

#include <algorithm>
#include <cmath>

namespace velmaru {

namespace {

// The cubic soft clip: smooth up to its knee at +-1, flat beyond, and no division on the way.
effects::SamplePair softClip(effects::SamplePair u) {
    const effects::SamplePair v = u < -1.0 ? -1.0 : (u > 1.0 ? 1.0 : u);
    // At v = ±1 the slope 1.5 − 1.5v² is zero, so the curve meets the flat part without a corner.
    return 1.5 * v - 0.5 * v * v * v;
}

// Edge 0 leaves the clipper nearly linear below full scale; edge 100 drives it 21 times over.
double driveFor(double edgePercent) {
    // The default edge of 15 gives 1 + 20 × 0.15 = 4.
    return 1.0 + 20.0 * std::clamp(edgePercent, 0.0, 100.0) / 100.0;
}

} // namespace

// Drive is at least 1, so the clipper at full drive sits on its flat part and returns 1: FOutput
// is just the linear gain, 10^(-18/20) ≈ 0.126 by default.
DistortionEffect::DistortionEffect(DistortionParameters parameters)
    : FDrive(driveFor(parameters.edgePercent)),
      FOutput(std::pow(10.0, parameters.gainDb / 20.0) /
              softClip(effects::SamplePair{driveFor(parameters.edgePercent), 0.0})[0]),
      FPre(effects::BiquadCoefficients::lowpass(effects::kSampleRate, parameters.preLowpassHz,
                                                std::numbers::sqrt2 / 2.0)),
      FPost(effects::BiquadCoefficients::bandpass(effects::kSampleRate, parameters.postEqCentreHz,
                                                  parameters.postEqBandwidthHz)) {}

void DistortionEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    run(samples, frames, channels);
}

VELMARU_EFFECT_LOOP void DistortionEffect::run(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    // With no channel to work nothing is loaded and the samples pass through untouched.
    if (worked == 0)
        return;
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        const effects::SamplePair limited =
            FPreState.run(FPre, effects::loadPair(frame, worked) / effects::kFullScale);
        const effects::SamplePair shaped = FPostState.run(FPost, softClip(FDrive * limited));
        for (int c = 0; c < worked; ++c)
            frame[c] = levels::toSample(FOutput * shaped[c] * effects::kFullScale);
    }
}

} // namespace velmaru
