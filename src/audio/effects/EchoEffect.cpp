/*
 * A per-channel echo: each of up to two channels reads its DelayLine a fixed number of samples
 * back, feeds part of that back in and mixes it with the dry sample.
 */
#include "audio/effects/EchoEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

#include <algorithm>

namespace velmaru {

namespace {

std::size_t delaySamples(double ms) {
    // At least 1, since at(0) would read the oldest slot of the line instead of the last push; 500
    // ms gives 22050 samples.
    return std::max<std::size_t>(1, effects::samplesFor(ms / 1000.0));
}

} // namespace

EchoEffect::EchoEffect(EchoParameters parameters)
    : FParameters(parameters), FDelays{delaySamples(parameters.leftDelayMs),
                                       delaySamples(parameters.rightDelayMs)},
      FLines{effects::DelayLine(FDelays[0]), effects::DelayLine(FDelays[1])} {}

void EchoEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    run(samples, frames, channels);
}

VELMARU_EFFECT_LOOP void EchoEffect::run(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    const double wet = FParameters.wetPercent / 100.0;
    const double feedback = FParameters.feedbackPercent / 100.0;
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        for (int c = 0; c < worked; ++c) {
            const auto channel = static_cast<std::size_t>(c);
            const double x = frame[c];
            const double delayed = FLines[channel].at(FDelays[channel]);
            // With 50 % feedback each repeat is half the one before, about 6 dB quieter.
            FLines[channel].push(x + feedback * delayed);
            frame[c] = levels::toSample((1.0 - wet) * x + wet * delayed);
        }
    }
}

} // namespace velmaru
