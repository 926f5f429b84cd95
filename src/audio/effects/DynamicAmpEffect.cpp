/*
 * Automatic gain control in 10 ms stretches: processStretch() picks each stretch's end gain from
 * its peak and ramps linearly from the previous gain, with FGain and FBelowTarget carried across
 * stretches and blocks.
 */
#include "audio/effects/DynamicAmpEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace velmaru {

namespace {

constexpr std::size_t kStretchFrames = 441; // 10 ms

} // namespace

DynamicAmpEffect::DynamicAmpEffect(DynamicAmpParameters parameters)
    : FParameters(parameters), FMaxGain(parameters.target / std::max(parameters.quiet, 1e-6)),
      FGain(parameters.gain) {}

void DynamicAmpEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    if (channels <= 0)
        return;
    // The last stretch may be short: 1000 frames run as 441, 441 and 118.
    for (std::size_t done = 0; done < frames; done += kStretchFrames)
        processStretch(samples + done * static_cast<std::size_t>(channels),
                       std::min(kStretchFrames, frames - done), channels);
}

void DynamicAmpEffect::processStretch(std::int16_t* samples, std::size_t frames, int channels) {
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    int peakSample = 0;
    for (std::size_t i = 0; i < count; ++i)
        peakSample = std::max(peakSample, std::abs(static_cast<int>(samples[i])));
    const double peak = peakSample / effects::kFullScale;
    const double seconds = static_cast<double>(frames) / effects::kSampleRate;
    // The highest gain that keeps this stretch at or under the target.
    const double limit = peak > 0.0 ? FParameters.target / peak : std::numeric_limits<double>::infinity();

    double next = FGain;
    if (peak * FGain >= FParameters.target) {
        // Reaching the target counts as loud too: the delay runs again from here.
        next = limit;
        FBelowTarget = 0.0;
    } else {
        FBelowTarget += seconds;
        if (FBelowTarget >= FParameters.delaySeconds && peak >= FParameters.quiet)
            next = std::min({FGain * std::pow(1.0 + FParameters.rate, seconds), limit, FMaxGain});
    }
    // Both ends at or under the limit: every sample of the ramp is too.
    const double start = std::min(FGain, limit);
    const double step = (next - start) / static_cast<double>(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // f + 1 makes the last frame land exactly on next.
        const double gain = start + step * static_cast<double>(f + 1);
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        for (int c = 0; c < channels; ++c)
            frame[c] = levels::toSample(frame[c] * gain);
    }
    FGain = next;
}

} // namespace velmaru
