#include "audio/effects/DistortionEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

#include <algorithm>
#include <cmath>

namespace velmaru {

namespace {

// A rational approximation of tanh that flattens out exactly at +-3: cheap enough for every sample.
double softClip(double u) {
    const double v = std::clamp(u, -3.0, 3.0);
    return v * (27.0 + v * v) / (27.0 + 9.0 * v * v);
}

// Edge 0 leaves the clipper nearly linear for normal levels; edge 100 drives it 21 times over.
double driveFor(double edgePercent) {
    return 1.0 + 20.0 * std::clamp(edgePercent, 0.0, 100.0) / 100.0;
}

} // namespace

DistortionEffect::DistortionEffect(DistortionParameters parameters)
    : FDrive(driveFor(parameters.edgePercent)),
      FOutput(std::pow(10.0, parameters.gainDb / 20.0) / softClip(driveFor(parameters.edgePercent))),
      FPre(effects::BiquadCoefficients::lowpass(effects::kSampleRate, parameters.preLowpassHz,
                                                std::numbers::sqrt2 / 2.0)),
      FPost(effects::BiquadCoefficients::bandpass(effects::kSampleRate, parameters.postEqCentreHz,
                                                  parameters.postEqBandwidthHz)) {}

void DistortionEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        for (int c = 0; c < worked; ++c) {
            const auto channel = static_cast<std::size_t>(c);
            const double limited = FPreState[channel].run(FPre, frame[c] / effects::kFullScale);
            const double shaped = FPostState[channel].run(FPost, softClip(FDrive * limited));
            frame[c] = levels::toSample(FOutput * shaped * effects::kFullScale);
        }
    }
}

} // namespace velmaru
