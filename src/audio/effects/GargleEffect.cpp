/*
 * Tremolo for interleaved 16-bit blocks. The phase advances by rateHz / kSampleRate per frame and
 * is kept across blocks, so the triangle continues without a jump from one block to the next.
 */
#include "audio/effects/GargleEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

namespace velmaru {

GargleEffect::GargleEffect(double rateHz) : FStep(rateHz / effects::kSampleRate) {}

void GargleEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        // The triangle rises from 0 to 1 over the first half-cycle and falls back over the second;
        // for example, phase 0.25 gives level 0.5, phase 0.5 gives 1 and phase 0.75 gives 0.5.
        const double level = FPhase < 0.5 ? 2.0 * FPhase : 2.0 - 2.0 * FPhase;
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        for (int c = 0; c < worked; ++c)
            frame[c] = levels::toSample(frame[c] * level);
        FPhase += FStep;
        if (FPhase >= 1.0)
            FPhase -= 1.0;
    }
}

} // namespace velmaru
