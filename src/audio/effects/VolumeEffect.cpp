/*
 * Multiplies every sample of every channel by the gain. The gain is read once per block, so a
 * change made mid-block takes effect from the next block.
 */
#include "audio/effects/VolumeEffect.h"

#include "core/Levels.h"

namespace velmaru {

void VolumeEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    const double gain = FGain.load(std::memory_order_relaxed);
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = levels::toSample(samples[i] * gain);
}

} // namespace velmaru
