/*
 * A stereo chorus: each worked channel keeps its own DelayLine, read at a delay swept around
 * FCentre by one quadrature LFO, the left channel following the sine and the right the cosine.
 */
#include "audio/effects/ChorusEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

namespace velmaru {

namespace {

std::size_t longestDelay(const ChorusParameters& p) {
    // The longest delay the sweep reaches plus 2, since interpolated() also reads one sample
    // further back: the defaults give 16 ms × 1.1 = 776 samples, 778 in all.
    return effects::samplesFor(p.delayMs / 1000.0 * (1.0 + p.depthPercent / 100.0)) + 2;
}

} // namespace

ChorusEffect::ChorusEffect(ChorusParameters parameters)
    : FParameters(parameters), FCentre(parameters.delayMs / 1000.0 * effects::kSampleRate),
      FLfo(parameters.frequencyHz, effects::kSampleRate), FLines{
                                                              effects::DelayLine(longestDelay(parameters)),
                                                              effects::DelayLine(longestDelay(parameters))} {}

void ChorusEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    run(samples, frames, channels);
}

VELMARU_EFFECT_LOOP void ChorusEffect::run(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    const double wet = FParameters.wetPercent / 100.0;
    const double depth = FParameters.depthPercent / 100.0;
    const double feedback = FParameters.feedbackPercent / 100.0;
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        const double sweep[2] = {FLfo.sine(), FLfo.cosine()};
        for (int c = 0; c < worked; ++c) {
            const double x = frame[c];
            effects::DelayLine& line = FLines[static_cast<std::size_t>(c)];
            // Read before the push, so a delay of d lands d samples back; with the defaults it
            // swings between about 635 and 776 samples.
            const double delayed = line.interpolated(FCentre * (1.0 + depth * sweep[c]));
            line.push(x + feedback * delayed);
            frame[c] = levels::toSample((1.0 - wet) * x + wet * delayed);
        }
        // The LFO steps once per frame, so both channels of a frame share one sweep position.
        FLfo.advance();
    }
    FLfo.renormalise();
}

} // namespace velmaru
