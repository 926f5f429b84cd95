#pragma once

#include "audio/effects/EffectChain.h"

#include <atomic>

namespace velmaru {

// Scales every sample by a gain factor that may change at any time (0 … 1 attenuates; larger
// values amplify and clip at full scale).
class VolumeEffect : public AudioEffect {
public:
    explicit VolumeEffect(double gain = 1.0) : FGain(gain) {}

    void setGain(double gain) { FGain.store(gain, std::memory_order_relaxed); }
    double gain() const { return FGain.load(std::memory_order_relaxed); }

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    std::atomic<double> FGain;
};

} // namespace velmaru
