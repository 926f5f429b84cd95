#pragma once

#include "audio/effects/EffectChain.h"

namespace velmaru {

// Tremolo: the level rises and falls between silence and full along a triangle, on every channel
// together.
class GargleEffect : public AudioEffect {
public:
    explicit GargleEffect(double rateHz = 20.0);

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    double FStep;        // cycles per sample
    double FPhase = 0.0; // in cycles, [0, 1)
};

} // namespace velmaru
