#pragma once

#include <algorithm>

// The hot loop of an effect: processors with fused multiply-add run a clone that uses it (the
// effects are compiled with contraction allowed; a rounding step fewer, never a worse result), the
// others the plain build. Helpers it calls are inlined into each clone.
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime is not up yet when the loader picks a clone (a GNU indirect function):
// its tree runs the plain build.
#define VELMARU_EFFECT_LOOP
#else
#define VELMARU_EFFECT_LOOP __attribute__((target_clones("fma", "default")))
#endif
#define VELMARU_EFFECT_INLINE __attribute__((always_inline)) inline

// What every live effect is built for: the capture format of the program.
namespace velmaru::effects {

inline constexpr double kSampleRate = 44100.0;
// State is sized for stereo; channels past the second pass through untouched.
inline constexpr int kMaxChannels = 2;
inline constexpr double kFullScale = 32768.0;

inline int workedChannels(int channels) {
    return std::clamp(channels, 0, kMaxChannels);
}

inline std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(seconds * kSampleRate + 0.5);
}

} // namespace velmaru::effects
